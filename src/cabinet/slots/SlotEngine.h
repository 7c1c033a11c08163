#pragma once

#include "cabinet/slots/GroupBlock.h"
#include "cabinet/slots/HeardInput.h"
#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/IRConvolver.h"
#include "framework/chain/ProcessSpec.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace er3
{
/** A convolver for one response and one number of inputs, in the count of samples of the history it hears. An empty
    response passes the input through. EngineBuilder makes one and has it hear the recent input; the slot's hand-off
    then catches it up and plays it.
*/
class SlotEngine
{
public:
    /** `readBeside`: the bytes of IR spectra that the other slots of its group read for each sample. */
    SlotEngine (const dsp1d::ProcessSpec& format, int inputCount, dsp1d::AudioBufferView<const double> ir,
                int callLength, std::int64_t readBeside, double stepPhase)
        : inputs (inputCount), passesThrough (ir.isEmpty())
    {
        if (passesThrough)
            return;

        convolver.setChannelMapping (miniwl::makeRef<dsp1d::ParallelFIRChannelMapping>());
        convolver.setStepPhase (stepPhase);
        convolver.setInputs (inputs);
        convolver.setPlannedCalls (callLength);
        convolver.setSpectraReadBeside (readBeside);
        convolver.setImpulse (ir);
        output.resize (convolver.outputChannels(), std::max (format.blockSize, hearingChunk));
        heardInput.resize (inputs, hearingChunk);
    }

    /** Hears the history up to `until`, at most `most` samples of it. False, and deaf to what it missed, if the
        history no longer holds it.
    */
    bool hear (const HeardInput& history, std::int64_t until, int most) noexcept
    {
        return hearSharing (history, until, most, nullptr);
    }

    /** Hears `block` from the history once the engines that play it have, sharing the transforms of its frames with
        them if it is in step with them.
    */
    void hearAlong (const HeardInput& history, const GroupBlock& block) noexcept
    {
        hearSharing (history, block.end(), block.input.length, &block);
    }

    bool hasHeard (std::int64_t until) const noexcept { return heard >= until; }

    /** The position of the next sample it hears. */
    std::int64_t heardUntil() const noexcept { return heard; }

    /** The taps of its response; 0 while the input passes through. */
    int irLength() const noexcept { return passesThrough ? 0 : convolver.irLength(); }

    /** Noise against denormals, which what is never played does without. */
    void setNoiseShaping (bool on) noexcept { convolver.setNoiseShaping (on); }

    std::int64_t spectraRead() const noexcept { return passesThrough ? 0 : convolver.spectraReadPerSample(); }

    /** Hears the history up to `until`, which it plays from at the earliest, at most `most` samples of it. Nothing it
        makes before then is heard, so it makes only what plays afterwards.
    */
    void catchUp (const HeardInput& history, std::int64_t until, int most) noexcept
    {
        if (heard < until)
            waitUnheardUntil (until);

        hear (history, until, most);
    }

    /** Plays `block` into `out`, which may be its input. */
    void process (dsp1d::AudioBufferView<double> out, const GroupBlock& block) noexcept
    {
        const auto in = block.input;
        const auto call = callAt (&block);
        heard += in.length;

        if (passesThrough)
            return out.copyFrom (in);

        const auto heardRows = in.sliceRows (0, std::min (inputs, in.rows));
        const int outputs = convolver.outputChannels();

        // Straight into `out`, which may be `in`: a single output serves every side once it is made.
        if (outputs == out.rows)
            return convolver.process (out, heardRows, call);

        if (outputs == 1 && out.rows > 1)
        {
            convolver.process (out.sliceRows (0, 1), heardRows, call);
            return out.sliceRows (1, out.rows - 1).copyFrom (out.sliceRows (0, 1));
        }

        const auto made = output.slice (0, in.length);
        convolver.process (made, heardRows, call);
        out.copyFrom (made);
    }

    /** Forgets the input; the next sample it hears places its frames. */
    void reset() noexcept
    {
        convolver.reset();
        windows = {};
    }

    /** It fades out over the next `samples` samples, and is not heard after them. */
    void fadeOutOver (int samples) noexcept { windows.heardUntil = heard + samples; }

    /** The next `samples` samples carry another engine's work too. */
    void shareBlocksFor (int samples) noexcept { windows.busyUntil = heard + samples; }

    /** Its output is played from `position` on at the earliest, and until then it only keeps up with the input. A
        later call that names an earlier position, as catching up does while it waits for a fade, changes nothing.
    */
    void waitUnheardUntil (std::int64_t position) noexcept
    {
        windows.unheardUntil = std::max (windows.unheardUntil, position);
    }

    long long transformsMade() const noexcept { return passesThrough ? 0 : convolver.transformsMade(); }

    /** Starts from silence at `position`. */
    void restartAt (std::int64_t position) noexcept
    {
        reset();
        heard = position;
    }

    /** For the list of engines that wait to be freed. */
    std::unique_ptr<SlotEngine> nextRetired;

private:
    // Samples heard in one call while an engine catches up.
    static constexpr int hearingChunk = 4096;

    /** As hear(), sharing what the slots of the group share in `block`, if there is one. */
    bool hearSharing (const HeardInput& history, std::int64_t until, int most, const GroupBlock* block) noexcept
    {
        if (passesThrough)
            heard = until;

        for (const auto last = std::min (until, heard + most); heard < last;)
        {
            const int count = static_cast<int> (std::min<std::int64_t> (last - heard, hearingChunk));
            const auto samples = heardInput.slice (0, count);

            if (!history.read (heard, samples))
            {
                // What it heard so far would otherwise be followed by what comes next, as if nothing lay between:
                // it starts from silence where it hears again.
                convolver.reset();
                heard = until;
                return false;
            }

            convolver.process (output.slice (0, count), samples, callAt (block));
            heard += count;
        }

        return true;
    }

    /** The next call of the convolver, from where it has heard up to, sharing what the group shares in `block`, if
        there is one.
    */
    dsp1d::IRConvolver<double>::Call callAt (const GroupBlock* block) const noexcept
    {
        auto call = windows;
        call.position = heard;

        if (block != nullptr)
        {
            call.transforms = block->transforms;
            call.ledger = block->ledger;
            call.noiseSums = block->noiseSums;
        }

        return call;
    }

    const int inputs;
    const bool passesThrough;
    dsp1d::IRConvolver<double> convolver;
    dsp1d::ABuffer<double> output, heardInput;
    std::int64_t heard = 0;                   // The position, in the count of the history, of the next sample it hears.
    dsp1d::IRConvolver<double>::Call windows; // In that count: when it is heard, and when its blocks are busy.
};
} // namespace er3
