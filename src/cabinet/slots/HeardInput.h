#pragma once

#include "cabinet/slots/InputHistory.h"
#include "dsp/buffers/AudioBufferView.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace er3
{
/** What a convolver has heard since prepare(), counted in samples. The audio thread writes it; any thread reads.

    Beside a group's history, which the group writes, it keeps only the start of what the convolver hears after each
    restart, where a slot that wakes up fades its input in.
*/
class HeardInput
{
public:
    HeardInput (int channels, int capacity, const InputHistory* groupHistory)
        : shared (groupHistory != nullptr && groupHistory->channels() == channels),
          own (std::make_unique<InputHistory>()),
          history (shared ? groupHistory : own.get())
    {
        own->prepare (channels, shared ? restartFrames : capacity);
    }

    /** Whether it hears the group's history, in the group's count. */
    bool isShared() const noexcept { return shared; }

    std::int64_t end() const noexcept { return history->end(); }

    /** Any thread: the end of the last block that the convolver has played. Its next take-over is at this block start
        or a later one, so an engine built meanwhile hears no further, though the history may hold the next block
        already.
    */
    std::int64_t playedEnd() const noexcept { return played.load (std::memory_order_acquire); }

    /** Any thread: everything before this reads as silence. */
    std::int64_t silentUntil() const noexcept
    {
        return std::max<std::int64_t> (silentBefore.load (std::memory_order_acquire), 0);
    }

    /** Audio thread, once a block has been played. */
    void markPlayed() noexcept { played.store (end(), std::memory_order_release); }

    /** Audio thread, once a block. With `restart`, what came before it reads as silence. Returns where it starts. */
    std::int64_t hear (dsp1d::AudioBufferView<const double> in, bool restart) noexcept
    {
        if (!shared)
            own->write (in);

        const auto blockStart = history->end() - in.length;

        if (restart)
            silentBefore.store (blockStart, std::memory_order_release);

        if (shared)
        {
            if (restart)
                own->restartAt (blockStart);

            const auto room = silentBefore.load (std::memory_order_relaxed) + restartFrames - blockStart;

            if (room > 0 && own->end() == blockStart)
                own->write (in.slice (0, static_cast<int> (std::min<std::int64_t> (room, in.length))));
        }

        return blockStart;
    }

    /** Copies the samples from `from` on, as many as `out` is long and no further than end(). False if some have
        been overwritten meanwhile.
    */
    bool read (std::int64_t from, dsp1d::AudioBufferView<double> out) const noexcept
    {
        const auto silent = silentUntil();
        const auto ownEnd = shared ? std::max (own->end(), silent) : silent;
        const auto span = [&] (std::int64_t until, int done)
        { return static_cast<int> (std::clamp<std::int64_t> (until - (from + done), 0, out.length - done)); };

        const int zeros = span (silent, 0);
        out.slice (0, zeros).clear();

        const int kept = span (ownEnd, zeros);
        if (kept > 0)
            own->read (from + zeros, out.slice (zeros, kept));

        const int done = zeros + kept;
        history->read (from + done, out.slice (done, out.length - done));
        return history->holds (from);
    }

private:
    // Longer than a wake-up's fade at any rate a host runs.
    static constexpr int restartFrames = 8192;

    const bool shared;
    const std::unique_ptr<InputHistory> own; // The whole history, or with a group's only the start after a restart.
    const InputHistory* const history;       // Where the samples after that start are.
    std::atomic<std::int64_t> silentBefore { 0 }, played { 0 };
};
} // namespace er3
