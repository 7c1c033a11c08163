/*
 * Gives the tests of module chains a module whose output can be predicted to the sample, along
 * with the means to run it and to compute the expected result. Samples pass through one ring of
 * history that both channels share, so the processing must take them left, right, frame by frame,
 * in either buffer layout. The ring gets its size in the reset, which therefore has to come before
 * the first block and after a change of delay.
 */
#pragma once

#include "framework/chain/SignalChainModule.h"
#include "support/StereoStream.h"

#include <functional>
#include <vector>

namespace test
{
using Module = dsp1d::SignalChainModule<double>;

/** Scales by a constant and by its "Level" parameter, and delays by the latency that it reports. */
class GainDelayModule : public Module
{
public:
    explicit GainDelayModule (double linearGain = 1.0, int delayFrames = 0,
                              dsp1d::BufferLayout bufferLayout = dsp1d::BufferLayout::planar, int numInputs = 1)
        : Module ("gain and delay", numInputs, 1), gain (linearGain), delay (delayFrames), layout (bufferLayout)
    {
        addParam (level);
    }

    void setDelay (int frames)
    {
        delay = frames;
        // Setting the delay alone would change the reported latency but leave the ring at its old
        // length, as only onReset() resizes it.
        reprepare();
    }

    dsp1d::BufferLayout getPreferredLayout() const override { return layout; }
    int getLatencySamples() override { return delay; }

    const dsp1d::AParam::Ptr level = dsp1d::AParam::create ("Level", dsp1d::ParamInfo::makePercent (1.0));
    int softResets = 0, blocks = 0;

    /** Sees each block after the first input has been processed into the output. */
    std::function<void (const dsp1d::SignalChainContext&)> afterBlock;

private:
    void onPrepare (const dsp1d::ProcessSpec&) override {}
    void snapSmoothing() override {}

    void onReset (bool soft) override
    {
        softResets += soft ? 1 : 0;
        history.assign (static_cast<std::size_t> (2 * (delay + 1)), 0.0);
        position = 0;
    }

    // The ring holds 2 * (delay + 1) samples, and the slot two past the one just written is 2 *
    // delay calls old, hence the same channel, delay frames ago. With a delay of 3, a write to
    // slot 0 of 8 reads slot 2, written 6 calls before. With no delay the ring has 2 slots and the
    // sample just written comes back.
    double next (double sample)
    {
        history[position] = sample;
        position = (position + 1) % history.size();
        return history[(position + 1) % history.size()] * gain * getParamValue (*level);
    }

    void process (const dsp1d::SignalChainContext& context) override
    {
        ++blocks;

        if (layout == dsp1d::BufferLayout::planar)
        {
            const auto in = context.getInputPlanar (0), out = context.getOutputPlanar (0);

            for (int i = 0; i < in.length; ++i)
                for (int c = 0; c < 2; ++c)
                    out[c][i] = next (in[c][i]);
        }
        else
        {
            const auto in = context.getInputPairs (0), out = context.getOutputPairs (0);

            for (int i = 0; i < in.length; ++i)
                out[0][i] = { next (in[0][i].re), next (in[0][i].im) };
        }

        if (afterBlock)
            afterBlock (context);
    }

    double gain;
    int delay;
    dsp1d::BufferLayout layout;
    std::vector<double> history;
    std::size_t position = 0;
};

// Runs in place and neither prepares nor resets the module, so a second call carries on with the
// history of the first.
inline Stereo runModule (Module& module, const Stereo& input, int blockSize = 64)
{
    return streamInBlocks (input, blockSize, [&] (auto block) { module.processBuffers (block, block); });
}

// Keeps the length, so what is delayed past the end is lost: { 1, 2, 3 } with a gain of 2 and a
// delay of 1 becomes { 0, 2, 4 }.
inline Stereo scaledAndDelayed (Stereo signal, double gain, int delay = 0)
{
    for (auto* channel : { &signal.left, &signal.right })
    {
        channel->insert (channel->begin(), static_cast<std::size_t> (delay), 0.0);
        channel->resize (channel->size() - static_cast<std::size_t> (delay));

        for (auto& sample : *channel)
            sample *= gain;
    }

    return signal;
}

constexpr dsp1d::BufferLayout bothLayouts[] { dsp1d::BufferLayout::planar, dsp1d::BufferLayout::pairs };
} // namespace test
