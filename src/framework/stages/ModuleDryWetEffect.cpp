/*
 * Blends a module's input into its output through two stages that share one state. The input stage
 * follows the product of the children as the wet weight and keeps a dry copy of the block; the
 * output stage calls mixInto() on it to crossfade. For each block the input stage has to run
 * first, since mixInto() uses the dry buffer and the weight it left.
 */
#include "framework/stages/ModuleDryWetEffect.h"

#include "framework/chain/LatencyDelayLine.h"
#include "framework/chain/RampedValue.h"
#include "framework/chain/SignalChainModule.h"

namespace dsp1d
{
template <typename Sample>
class DryWetOutputer;

/** Keeps the delayed dry signal and the blend's state. */
template <>
class DryWetInputer<double> final : public SignalChainModuleEffect<double>
{
public:
    explicit DryWetInputer (StageFactors factors) : children (std::move (factors))
    {
        for (const auto& child : children)
            paramMap.insertAll (child->getParams());
    }

    // It has to see every block, to follow the knobs and to feed the delay.
    bool isNeutral() const override { return false; }
    bool isMixing() const override { return wetWeight.getCurrent() != 1.0; }
    bool isReadOnly() const override { return true; }

    void prepare (const SignalChainModule<double>& module, const ProcessSpec& spec, int channels) override
    {
        dryStorage.allocate (1, channels, spec.blockSize);
        dryDelay.setLayout (module.getPreferredLayout());
        dryDelay.setNumChannels (channels);
        // Holds the dry signal back by the module's own latency, so that both line up frame for
        // frame in mixInto().
        dryDelay.setDelay (module.getBroadcastLatency());
        wetWeight.prepare (spec.sampleRate);
    }

    void mixInto (const ChainBuffer& wet) noexcept
    {
        // Skipped at a settled 1, where process() may have returned without filling `dry` for this
        // block.
        if (!wetWeight.isSettledAt (1.0))
            wetWeight.crossfadeBlock (wet.asPlanar(), dry.asPlanar(), wet.asPlanar());
    }

private:
    void reset() override { snapSmoothing(); }

    void snapSmoothing() override
    {
        dryDelay.clear();
        wetWeight.jump();
    }

    void process (const ChainBuffer& input, bool isReset) override
    {
        // Two children at 0.5 each give a wet weight of 0.25. This precedes the early return, so
        // that a knob leaving 1 gets its dry signal in the same block.
        wetWeight.follow (productOf (children, paramMap), isReset);

        // Undelayed, the dry signal has no past to keep, and a block that is all wet has no use for it.
        if (dryDelay.getDelay() == 0 && wetWeight.isSettledAt (1.0))
            return;

        // With a latency this runs even while all is wet, so that the delay line already holds the
        // past when the knob moves.
        dry = dryStorage.take (0, input.numChannels(), input.numFrames(), input.layout());
        dryDelay.process (dry, input);
    }

    const StageFactors children;
    RampedValue wetWeight { RampedValue::Curve::linear, 1.0 };
    ChainBufferPool dryStorage;
    ChainBuffer dry;
    LatencyDelayLine dryDelay;
};

template <>
class DryWetOutputer<double> final : public SignalChainModuleEffect<double>
{
public:
    explicit DryWetOutputer (DryWetInputer<double>* input) : inputStage (input) {}

    bool isNeutral() const override { return inputStage->isNeutral(); }
    bool isMixing() const override { return inputStage->isMixing(); }

private:
    void process (const ChainBuffer& output, bool) override { inputStage->mixInto (output); }

    const miniwl::RefPtr<DryWetInputer<double>> inputStage;
};

ModuleDryWetEffect<double>::StagePtr ModuleDryWetEffect<double>::createInputStage()
{
    // Moves the children out of the pair, so a second call would find none.
    const auto stage = miniwl::makeRef<DryWetInputer<double>> (std::move (children));
    inputStage = stage.get();
    return stage;
}

ModuleDryWetEffect<double>::StagePtr ModuleDryWetEffect<double>::createOutputStage()
{
    // Needs createInputStage() to have run and its stage to be still alive, as this is a plain
    // pointer. From here on the output stage holds a reference.
    return miniwl::makeRef<DryWetOutputer<double>> (inputStage);
}
} // namespace dsp1d
