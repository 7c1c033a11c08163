#include "framework/plugin/UndoHistory.h"

namespace dsp1d
{
void UndoHistory::push (Snapshot snapshot)
{
    std::size_t sharedBytes = 0;

    if (!isEmpty())
    {
        entries.erase (entries.begin() + index + 1, entries.end());
        sharedBytes = snapshot.state.shareEqualRecords (peek (0).state)
                      + snapshot.backState.shareEqualRecords (peek (0).backState);
    }

    const auto bytes = snapshot.state.getMemoryUse() + snapshot.backState.getMemoryUse();
    entries.push_back ({ std::move (snapshot), bytes, sharedBytes });
    trimToBudget();
    index = size() - 1;
}

void UndoHistory::clear() noexcept
{
    entries.clear();
    index = 0;
}

void UndoHistory::trimToBudget()
{
    std::size_t total = 0;

    for (const auto& entry : entries)
        total += entry.bytes - entry.sharedBytes;

    while (total > budgetBytes && entries.size() > 2)
    {
        total -= entries[0].bytes - std::exchange (entries[1].sharedBytes, 0);
        entries.pop_front();
    }
}
} // namespace dsp1d
