#pragma once

#include "eq/nonlinear/CurveCrossfader.h"
#include "eq/nonlinear/GainEnvelope.h"
#include "eq/nonlinear/ShapingBank.h"
#include "framework/chain/SignalChainModule.h"

#include <array>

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

    /** While the gain holds still, a block is worked out in stages over all its frames, and kept only if it gives
        what the frame-by-frame way would. On by default; off, every block takes the frame-by-frame way. The samples
        are the same either way: this is there to compare the two.
    */
    void setHeldGainShortcut (bool enabled) noexcept { heldGainShortcut = enabled; }

private:
    void onPrepare (const ProcessSpec&) override;
    void onReset (bool soft) override;
    void snapSmoothing() override { onReset (true); }
    void process (const SignalChainContext&) override;

    using Pairs = AudioBufferView<MyComplex<double>>;

    void updateParameters();
    void processSamples (Pairs output, Pairs input) noexcept;
    void processFrameByFrame (MyComplex<double>* out, const MyComplex<double>* in, std::size_t start,
                              std::size_t end) noexcept;
    bool processAtHeldGain (MyComplex<double>* out, const MyComplex<double>* in, std::size_t length) noexcept;
    ChannelPair gainFor (ChannelPair input) noexcept;
    ChannelPair detectLevelDb (ChannelPair input) noexcept;
    ChannelPair detectLevel (ChannelPair input) noexcept;
    static ChannelPair toDb (ChannelPair level) noexcept;

    AParam::Ptr nonlinear;
    CurveCrossfader curves;
    GainEnvelope envelope;
    ShapingBank detectorBank, differenceBank;

    ChannelPair previousOutput {}, peak {};
    double peakDecay = 0.0, denormalOffset = 0.0;

    // Whether every frame worked out one by one in the last block had the gain of the frame before, and that gain.
    bool gainHeld = false;
    ChannelPair heldGain {};

    static constexpr std::size_t heldGainSpan = 64;
    std::array<ChannelPair, heldGainSpan> heldGainOutput, reductionSteps;
    bool heldGainShortcut = true;
};
} // namespace dsp1d
