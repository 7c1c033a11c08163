#pragma once

#include "cabinet/slots/InputHistory.h"
#include "framework/chain/ProcessSpec.h"

namespace er3
{
/** How much of the recent input a slot's new engines hear, and so how much a history keeps for them: its channels and
    its length at each rate. Any thread.
*/
struct HistorySize
{
    /** The longest response that a slot plays, in seconds at the session's rate, however long it was at its own. */
    static constexpr double longestResponseSeconds = 3.0;

    /** The inputs of the widest response, a stereo one, and the rows of a response that count. */
    static constexpr int maxInputs = 2;

    /** How much of the recent input a new engine hears at `sampleRate`, at most: enough for the longest response that
        a slot plays there, so that it enters with the whole ringing of the input before it. At least 65536 samples.
    */
    static int heardSamples (double sampleRate) noexcept;

    /** The input channels that a history keeps for `format`: what the widest response hears. */
    static int channels (const dsp1d::ProcessSpec& format) noexcept;

    /** The samples that a history keeps at `sampleRate`: what an engine hears, and a second more for the building
        thread to fall behind the audio thread by.
    */
    static int capacity (double sampleRate) noexcept;

    /** Sizes the history that the slots of a group hear. Throws `std::bad_alloc`, and then leaves it as it was. */
    static void prepare (InputHistory&, const dsp1d::ProcessSpec&);
};
} // namespace er3
