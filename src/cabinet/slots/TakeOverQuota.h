#pragma once

#include <algorithm>

namespace er3
{
/** How many slots may still take over a new response in the current block.

    Taking over a response of the same shape transforms it on the audio thread, about a millisecond of work for the
    longest stereo ones. A preset, an A/B switch or an undo changes every slot at once, so the group lets only as many
    begin as fit into part of a block's time; the others follow in the next blocks. Audio thread only.
*/
class TakeOverQuota
{
public:
    /** Before each block. A block always admits one, however short. */
    void renew (int blockLength, double sampleRate) noexcept
    {
        const double blockMs = sampleRate > 0.0 ? 1000.0 * blockLength / sampleRate : 0.0;
        left = static_cast<int> (std::clamp (blockMs * shareOfBlock / takeOverMs, 1.0, 1000.0));
    }

    /** True, and one fewer left, if another may begin in this block. */
    bool tryTake() noexcept
    {
        if (left <= 0)
            return false;

        --left;
        return true;
    }

private:
    // The most that a take-over costs, and how much of a block they may have between them.
    static constexpr double takeOverMs = 1.0, shareOfBlock = 0.5;

    int left = 1;
};
} // namespace er3
