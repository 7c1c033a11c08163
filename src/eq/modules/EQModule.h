#pragma once

#include "core/threads/SpinLocks.h"
#include "eq/cascade/TDF2FilterHost.h"
#include "framework/chain/SignalChainModule.h"

namespace dsp1d
{
template <typename Sample>
class EQModule;

/**
    A signal-chain module that runs one filter, and redesigns it in any block in which one of its parameters has
    changed. The owner calls `bindParams` once, after construction.
*/
template <>
class EQModule<double> : public SignalChainModule<double>, public AParam::Listener
{
public:
    /** With `withMidSideMatrix` the module gains an "MS Mode On" switch. */
    EQModule (juce::String name, bool hasBypass, bool withMidSideMatrix, bool bypassDefault);
    ~EQModule() override;

    /** Makes the parameters of `getParams` part of the module's state, and starts to follow them. */
    void bindParams();

    virtual ParamList getParams() const = 0;

    BufferLayout getPreferredLayout() const override { return BufferLayout::pairs; }

    /** While the filter is idle, the block passes in the layout it came in. */
    bool readsEitherLayout() const override { return true; }

protected:
    /** Audio thread. Gives the host a design for this block's parameter values, or sets it flat. */
    virtual void design (TDF2FilterHost& host, bool jump) = 0;

    /**
        After a parameter of a module that is not bypassed has changed: on the message thread, or on the host's during a
        state load.
    */
    virtual void updateDisplay (SectionCascade& design) = 0;

private:
    static constexpr double fadeMs = 80.0;

    void onPrepare (const ProcessSpec&) override;
    void onReset (bool) override { filter.flush(); }
    void snapSmoothing() override { filter.reset(); }
    void process (const SignalChainContext&) override;
    void parameterChanged (AParam*) override;

    TDF2FilterHost filter { fadeMs };
    ParamList boundParams;
    SectionCascade displayDesign;
    BackoffSpinLock displayLock;
};
} // namespace dsp1d
