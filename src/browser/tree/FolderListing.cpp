/*
 * Reads a folder on the scanner's thread into a local list, sorts it, and swaps it in under a
 * lock, so that readers get either the old result or the new one, whole. `refresh` ends any
 * running scan, resets the flags and registers with the thread, which then calls `useTimeSlice`. A
 * finished scan takes itself off the thread.
 */
#include "browser/tree/FolderListing.h"

#include <algorithm>
#include <unordered_map>

namespace
{
constexpr auto sortFileName = "sort.txt";

struct Candidate
{
    FolderListing::Entry entry;
    juce::String name;
    int line = std::numeric_limits<int>::max();
};

bool comesBefore (const Candidate& a, const Candidate& b)
{
    if (a.line != b.line)
        return a.line < b.line;

    if (a.entry.isFolder != b.entry.isFolder)
        return a.entry.isFolder;

    // Natural order puts "IR 2" before "IR 10". Names that it holds equal, such as two that differ
    // only in case, are told apart by plain comparison.
    const auto order = a.name.compareNatural (b.name);
    return order != 0 ? order < 0 : a.name < b.name;
}

std::vector<FolderListing::Entry> inBrowserOrder (std::vector<Candidate> candidates, const juce::File& folder)
{
    std::unordered_map<juce::String, int> lineOfName;
    int line = 0;

    // The first line wins for a repeated name, though every line uses up a number: "b", "a", "b",
    // "c" gives b 0, a 1 and c 3. A missing file reads as empty text and lists nothing.
    for (const auto& name : juce::StringArray::fromLines (folder.getChildFile (sortFileName).loadFileAsString()))
        lineOfName.try_emplace (name, line++);

    for (auto& candidate : candidates)
        if (const auto listed = lineOfName.find (candidate.name); listed != lineOfName.end())
            candidate.line = listed->second;

    // A merge sort stays within bounds even where the natural order contradicts itself.
    std::stable_sort (candidates.begin(), candidates.end(), comesBefore);

    std::vector<FolderListing::Entry> sorted;
    sorted.reserve (candidates.size());

    for (auto& candidate : candidates)
        sorted.push_back (std::move (candidate.entry));

    return sorted;
}
} // namespace

FolderListing::FolderListing (juce::File folderToList, Scanner scannerToUse)
    : folder (std::move (folderToList)), scanner (scannerToUse)
{}

FolderListing::~FolderListing()
{
    stopScanning();
}

void FolderListing::refresh()
{
    stopScanning();
    abandoned = false;
    loading = true;
    scanner.thread.addTimeSliceClient (this);
}

void FolderListing::stopScanning()
{
    // The flag comes first: removing the client waits for a slice in progress, which would
    // otherwise read the folder to its end.
    abandoned = true;
    scanner.thread.removeTimeSliceClient (this);
}

std::vector<FolderListing::Entry> FolderListing::getEntries() const
{
    const std::scoped_lock guard (entriesLock);
    return entries;
}

int FolderListing::useTimeSlice()
{
    constexpr int callAgain = 0, finished = -1;
    constexpr int visibleEntries = juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles;
    std::vector<Candidate> candidates;

    for (const auto& found : juce::RangedDirectoryIterator (folder, false, "*", visibleEntries))
    {
        if (abandoned || scanner.thread.threadShouldExit())
            return callAgain;

        const auto file = found.getFile();

        if (found.isDirectory() ? scanner.filter.isDirectorySuitable (file) : scanner.filter.isFileSuitable (file))
            candidates.push_back ({ { file, found.isDirectory() }, file.getFileName() });
    }

    auto sorted = inBrowserOrder (std::move (candidates), folder);

    // `sorted` is declared before the guard, so the old entries that it holds after the swap are
    // freed once the lock is released.
    const std::scoped_lock guard (entriesLock);
    entries.swap (sorted);
    loading = false;
    sendChangeMessage();
    return finished;
}
