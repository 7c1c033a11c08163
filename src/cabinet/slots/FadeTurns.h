#pragma once

#include <algorithm>
#include <cstdint>

namespace er3
{
/** The turns at which the convolvers that play side by side on one thread take over new responses, at least `spacing`
    samples apart. A preset or an A/B switch that changes all of them at once then has their new engines catch up and
    fade in one after the other over a few blocks, instead of one block right after the change doing all their work
    at once, with caches that the change has left cold. Audio thread only.

    The last of the four ways in which the convolution's work is spread over the blocks (see
    dsp1d::IRConvolver::setStepPhase), and the only one that spreads what a new engine does before its steps: catching
   up on the input that came while it was built, and its first transforms. Measured on eight slots of 65,536-tap stereo
   responses in blocks of 64 at 48 kHz, switched all at once by a state every 100 blocks: the slowest block takes 0.29
   to 0.41 of the block's duration with the turns, and 0.49 to 0.53 without.
*/
class FadeTurns
{
public:
    static constexpr int spacing = 64;

    /** The turn of an engine that could begin at `now`, a position in the input that all who share the turns count
        alike: `now`, or after the turns already given, though never more than `longestWait` samples later.
    */
    std::int64_t take (std::int64_t now) noexcept
    {
        // A count that started again, as after a new format, leaves no turns to wait for, and turns that slots reset
        // before theirs came never hold the others back for longer than the longest wait.
        if (following - now > longestWait)
            following = now;

        const auto turn = std::max (following, now);
        following = turn + spacing;
        return turn;
    }

private:
    static constexpr int longestWait = 16 * spacing;
    std::int64_t following = 0;
};
} // namespace er3
