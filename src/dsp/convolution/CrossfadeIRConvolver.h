#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/FIRChannelMapping.h"
#include "dsp/convolution/HandOff.h"
#include "dsp/convolution/IRConvolver.h"
#include "dsp/math/SampleTime.h"

namespace dsp1d
{
/** A convolver whose IR can change while it plays.

    It has two IR slots, and hands over from one to the other as a HandOff does. A staged IR is loaded into the idle
    one at the start of the next block and faded in along a raised cosine, already ringing from the input that came
    before, so the fade has no corner to click at. One that is staged during a fade waits for its end; of several, the
    last counts.

    The owner serialises all calls except setNoiseShaping(). Those that are noexcept neither allocate nor lock.
*/
class CrossfadeIRConvolver
{
public:
    /** The routing of one slot. Without one, the input must have as many channels as the IR. */
    void setChannelMapping (const FIRChannelMapping::Ptr& mapping);

    /** Zeroes the staging buffer. Only a new shape allocates; it also clears both slots and the history. */
    void setIRSize (int irChannelsPerSlot, int length);

    /** These two end a running fade. */
    void prepare (double newSampleRate, int channels, int maxBlockSize);
    void setCrossfadeMs (double ms) noexcept;

    /** Copies IR channels into the staging buffer and asks for a switch.
        False, with nothing done, if the rows do not fit. */
    bool stageIR (int firstRow, AudioBufferView<const double> samples) noexcept;

    /** Empty until setIRSize(). */
    AudioBufferView<const double> stagingView() const noexcept { return staging; }

    /** `out` may be `in`, and should have channelsPerSlot() rows. Until isReady() the input passes through. */
    void process (AudioBufferView<double> out, AudioBufferView<const double> in) noexcept;

    /** Forgets the input so far, then skips the crossfade. */
    void reset() noexcept;

    /** Ends a running fade. A switch in the very next block happens at once, as does the first after construction. */
    void skipCrossfade() noexcept;

    void setNoiseShaping (bool on) noexcept { convolver.setNoiseShaping (on); }

    /** True while a fade runs; an IR staged meanwhile waits for its end. */
    bool isFading() const noexcept { return handOff.isFading(); }

    bool isReady() const noexcept { return convolver.isReady() && output.rows() == convolver.outputChannels(); }
    int irLength() const noexcept { return convolver.irLength(); }
    int channelsPerSlot() const noexcept { return convolver.outputChannels() / slotCount; }

private:
    static constexpr int slotCount = 2;

    int idleSlot() const noexcept { return 1 - activeSlot; }

    void resizeOutput();
    void setSlotEnabled (int slot, bool enabled) noexcept;
    /** Moves the hand-off on by `event`, and switches slots where its transition asks. */
    void handle (HandOff::Event) noexcept;
    void act (HandOff::Action) noexcept;
    void switchToStagedIR() noexcept;
    void processBlock (AudioBufferView<double> out, AudioBufferView<const double> in) noexcept;

    IRConvolver<double> convolver;
    ABuffer<double> output; // Of both slots, one after the other.
    int blockSize = 128;
    double sampleRate = defaultSampleRate;

    double fadeMs = 0.0;
    HandOff handOff { HandOff::Shape::raisedCosine };
    int activeSlot = 0;

    // The incoming IR, which a slot takes in once the hand-off lets it.
    ABuffer<double> staging;
    bool switchPending = true;
};
} // namespace dsp1d
