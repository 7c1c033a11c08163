#pragma once

#include "eq/cascade/TDF2FilterHost.h"
#include "framework/chain/SignalChainModule.h"

#include <deque>

namespace er3
{
/** A slot's tone controls. Each knob, from -1 to 1, scales the gains of a fixed set of bands, and removes them at 0.
    Changes are crossfaded over 80 ms.
*/
class GuitarCabinetEQ final : public dsp1d::SignalChainModule<double>
{
public:
    GuitarCabinetEQ();

    const dsp1d::AParam::Ptr low, mid, high;

    dsp1d::BufferLayout getPreferredLayout() const override { return dsp1d::BufferLayout::pairs; }

    /** While every band is idle, the block passes in the layout it came in. */
    bool readsEitherLayout() const override { return true; }

private:
    void onPrepare (const dsp1d::ProcessSpec&) override;
    void onReset (bool) override;
    void snapSmoothing() override;
    void process (const dsp1d::SignalChainContext&) override;

    void redesignChangedBands();

    std::deque<dsp1d::TDF2FilterHost> filters; // One for each band. They can't be moved.
    bool allIdle = false; // Every filter idle: the tone controls at 0 and settled, so the block passes as it is.
};
} // namespace er3
