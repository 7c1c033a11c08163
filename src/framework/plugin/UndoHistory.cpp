/*
 * Stores each snapshot as pages of 4096 bytes, and holds a page that equals the current entry's by
 * shared pointer instead of copying it. push() builds the new entry first, then drops the redo
 * tail, trims the oldest entries and sets the index. peek() joins the pages again, except for the
 * newest entry, which it returns from lastPushed.
 */
#include "framework/plugin/UndoHistory.h"

#include <algorithm>

namespace dsp1d
{
void UndoHistory::push (const Snapshot& snapshot)
{
    const Entry none;
    const auto& current = isEmpty() ? none : entries[static_cast<std::size_t> (historyIndex)];

    Entry entry;
    entry.state = toPages (snapshot.state, current.state, entry);
    entry.backState = toPages (snapshot.backState, current.backState, entry);

    // Comes after the pages are built. The current entry stays and becomes the new one's
    // predecessor, which is what sharedBytes counts against.
    if (!isEmpty())
        entries.erase (entries.begin() + historyIndex + 1, entries.end());

    entries.push_back (std::move (entry));
    trimToBudget();
    // Set after trimming, which removes entries from the front and so shifts the indices.
    historyIndex = size() - 1;
    lastPushed = snapshot;
}

UndoHistory::Snapshot UndoHistory::peek (int steps) const
{
    if (historyIndex + steps == size() - 1)
        return lastPushed;

    const auto& entry = entries[static_cast<std::size_t> (historyIndex) + static_cast<std::size_t> (steps)];
    return { fromPages (entry.state), fromPages (entry.backState) };
}

UndoHistory::Pages UndoHistory::toPages (const DumpObj& state, const Pages& neighbour, Entry& entry)
{
    constexpr int pageSize = 4096;

    const auto image = state.toBinary();
    // Rounded up: 5000 bytes give two pages, of 4096 and 904.
    Pages pages (static_cast<std::size_t> ((image.size() + pageSize - 1) / pageSize));
    const char* start = image.begin();

    for (std::size_t i = 0; i < pages.size(); ++i)
    {
        const char* end = start + std::min<std::ptrdiff_t> (pageSize, image.end() - start);
        const bool isShared =
            i < neighbour.size() && std::equal (start, end, neighbour[i]->begin(), neighbour[i]->end());
        pages[i] = isShared ? neighbour[i] : std::make_shared<const std::vector<char>> (start, end);

        entry.bytes += sizeof pages[i] + pages[i]->size();
        entry.sharedBytes += isShared ? pages[i]->size() : 0;
        start = end;
    }

    return pages;
}

DumpObj UndoHistory::fromPages (const Pages& pages)
{
    miniwl::ByteArray image;

    for (const auto& page : pages)
        image.append (page->data(), static_cast<int> (page->size()));

    DumpObj state;
    state.loadFromBinary (image);
    return state;
}

void UndoHistory::clear()
{
    lastPushed = {};
    entries.clear();
    historyIndex = 0;
}

void UndoHistory::trimToBudget()
{
    std::size_t total = 0;

    for (const auto& entry : entries)
        total += entry.bytes - entry.sharedBytes;

    while (total > budgetBytes && entries.size() > 2)
    {
        // Frees only what the next entry does not share, and that entry then carries the shared
        // pages itself. Three entries of 10 bytes, the later two sharing 8 each, total 14;
        // dropping the first leaves 12.
        total -= entries[0].bytes - std::exchange (entries[1].sharedBytes, 0);
        entries.pop_front();
    }
}
} // namespace dsp1d
