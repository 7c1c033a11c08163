#pragma once

#include "framework/state/DumpObj.h"

#include <deque>
#include <memory>
#include <vector>

namespace dsp1d
{
/** A line of snapshots with a place in it. Not thread-safe.

    A snapshot holds every loaded impulse response, deep inside entries in which a knob may have changed as well. So
    each is kept as the pages of its image, and neighbours share the pages that are equal. The oldest snapshots go once
    the whole exceeds a budget. The latest step can always be undone.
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
    void push (const Snapshot& snapshot);
    void clear();

    int size() const noexcept { return static_cast<int> (entries.size()); }
    bool isEmpty() const noexcept { return entries.empty(); }

    /** Steps count from the current snapshot: -1 is the one to undo to, 1 the one to redo. */
    bool canMove (int steps) const noexcept { return juce::isPositiveAndBelow (historyIndex + steps, size()); }

    /** Only where `canMove`. */
    Snapshot peek (int steps) const;
    void move (int steps) noexcept { historyIndex += steps; }

private:
    using Pages = std::vector<std::shared_ptr<const std::vector<char>>>;

    struct Entry
    {
        Pages state, backState;
        std::size_t bytes = 0;       ///< On its own.
        std::size_t sharedBytes = 0; ///< The part of that which the snapshot before it holds too.
    };

    /** Adds what the pages take up to the entry's two counts. */
    static Pages toPages (const DumpObj&, const Pages& neighbour, Entry&);
    static DumpObj fromPages (const Pages&);

    void trimToBudget();

    const std::size_t budgetBytes;
    std::deque<Entry> entries;
    int historyIndex = 0;

    /** The newest entry, whole. Holding its blocks until the next one is built also keeps the allocator from handing
        megabytes back to the system after every step, only to fault them in again. */
    Snapshot lastPushed;
};
} // namespace dsp1d
