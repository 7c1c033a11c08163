#pragma once

#include "cabinet/mixer/GuitarCabinetSpaceMixer.h"
#include "cabinet/slots/GuitarIRLoader.h"
#include "cabinet/slots/SlotParam.h"
#include "framework/chain/SignalChainSurface.h"
#include "framework/stages/ModuleVolumeEffect.h"

#include <array>

namespace er3
{
/** One cabinet slot. It starts switched off, and is silent while it is.

    The signal goes: loader, delay, tone controls, low-pass, high-pass, mixer weight, polarity, pan, and gain with mute
    and solo. "Dry Mix" comes last, so the dry part passes none of these.
*/
class GuitarIRLoaderSurface final : public dsp1d::SignalChainSurface<double>, public GuitarCabinetSpaceMixer::Vertex
{
public:
    using SoloGroup = miniwl::RefPtr<dsp1d::ModuleSoloMute<double>::Manager>;

    /** The slot is named after its loader. `label` names it in the mixer. */
    GuitarIRLoaderSurface (miniwl::RefPtr<GuitarIRLoader>, juce::String label, const SoloGroup&);

    GuitarIRLoader& getLoader() const noexcept { return *loader; }

    /** The type must be a valid one. */
    const dsp1d::AParam::Ptr& getParam (SlotParam type) const noexcept
    {
        return params[static_cast<std::size_t> (type)];
    }

private:
    void onReset (bool soft) override;
    void snapSmoothing() override;
    void process (const dsp1d::SignalChainContext&) override;

    void expose (SlotParam type, dsp1d::AParam::Ptr param)
    {
        params[static_cast<std::size_t> (type)] = std::move (param);
    }
    void addSwitches();
    void exposeShapingParams();
    Module::Ptr addPassFilter (SlotParam);
    Module::Ptr addCabinetEQ();
    Module::Ptr addDelay();
    void addOutputStages (const SoloGroup&);

    const miniwl::RefPtr<GuitarIRLoader> loader;
    std::array<dsp1d::AParam::Ptr, numSlotParams> params;
};
} // namespace er3
