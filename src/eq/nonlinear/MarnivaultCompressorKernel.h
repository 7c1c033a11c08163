#pragma once

#include "eq/nonlinear/CurveCrossfader.h"
#include "eq/nonlinear/GainEnvelope.h"
#include "eq/nonlinear/ShapingBank.h"
#include "framework/chain/SignalChainModule.h"

namespace dsp1d
{
/** The nonlinear model: a loudspeaker's compression, as a feedback compressor with a filtered detector.

    What the gain takes away from the input is itself filtered before it is subtracted, so the compression has a tone.
    The one control, "Nonlinear", sets the ratio from 1 to 1.52. The two channels are independent; there is no latency.
*/
class MarnivaultCompressorKernel final : public SignalChainModule<double>
{
public:
    explicit MarnivaultCompressorKernel (const juce::String& name);

    const AParam::Ptr& getNonlinearParam() const noexcept { return nonlinear; }

    BufferLayout getPreferredLayout() const override { return BufferLayout::pairs; }

private:
    void onPrepare (const ProcessSpec&) override;
    void onReset (bool soft) override;
    void snapSmoothing() override { onReset (true); }
    void process (const SignalChainContext&) override;

    void updateParameters();
    void processSamples (AudioBufferView<MyComplex<double>> output, AudioBufferView<MyComplex<double>> input) noexcept;
    ChannelPair detectLevelDb (ChannelPair input) noexcept;

    AParam::Ptr nonlinear;
    CurveCrossfader curves;
    GainEnvelope envelope;
    ShapingBank detectorBank, differenceBank;

    ChannelPair previousOutput {}, peak {};
    double peakDecay = 0.0, denormalOffset = 0.0;
};
} // namespace dsp1d
