#pragma once

#include "framework/state/DumpObj.h"

#include <deque>

namespace dsp1d
{
/** A line of snapshots with a place in it. Not thread-safe.

    A snapshot holds every loaded impulse response, so neighbours share the records that are equal, and the oldest
    snapshots go once the whole exceeds a budget. The latest step can always be undone.
*/
class UndoHistory
{
public:
    /** Both slots of the A/B comparison. */
    struct Snapshot
    {
        DumpObj state, backState;
    };

    static constexpr std::size_t defaultBudgetBytes = 128 * 1024 * 1024;

    explicit UndoHistory (std::size_t maxBytes = defaultBudgetBytes) : budgetBytes (maxBytes) {}

    /** Drops whatever could be redone and makes this the current snapshot. */
    void push (Snapshot snapshot);
    void clear() noexcept;

    int size() const noexcept { return static_cast<int> (entries.size()); }
    bool isEmpty() const noexcept { return entries.empty(); }

    /** Steps count from the current snapshot: -1 is the one to undo to, 1 the one to redo. */
    bool canMove (int steps) const noexcept { return juce::isPositiveAndBelow (index + steps, size()); }

    /** Only where `canMove`. */
    const Snapshot& peek (int steps) const { return entries[static_cast<std::size_t> (index + steps)].snapshot; }
    void move (int steps) noexcept { index += steps; }

private:
    struct Entry
    {
        Snapshot snapshot;
        std::size_t bytes;       ///< On its own.
        std::size_t sharedBytes; ///< The part of that which the snapshot before it holds too.
    };

    void trimToBudget();

    const std::size_t budgetBytes;
    std::deque<Entry> entries;
    int index = 0;
};
} // namespace dsp1d
