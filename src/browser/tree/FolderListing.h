#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <vector>

/** The contents of one folder, in the order in which the browser shows them. It is read and sorted on a background
    thread, and published once, whole, with a change message. Message thread.

    Entries that the folder's "sort.txt" names, exactly and one to a line, come first and in that order. The rest
    follow in natural order, folders before files. Hidden entries are left out.
*/
class FolderListing : public juce::ChangeBroadcaster, private juce::TimeSliceClient
{
public:
    struct Entry
    {
        juce::File file;
        bool isFolder = false;
    };

    /** What is listed, and by whom. Both must outlive the listing. */
    struct Scanner
    {
        const juce::FileFilter& filter;
        juce::TimeSliceThread& thread;
    };

    /** Nothing is read before the first `refresh`. */
    FolderListing (juce::File folderToList, Scanner scannerToUse);
    ~FolderListing() override;

    /** Starts over. A scan that is cut short by the thread's end begins again with the thread. */
    void refresh();
    bool isStillLoading() const noexcept { return loading; }

    /** The result of the last finished scan. A folder that can't be read is empty. */
    std::vector<Entry> getEntries() const;

private:
    int useTimeSlice() override;
    void stopScanning();

    const juce::File folder;
    const Scanner scanner;
    std::atomic<bool> loading { false }, abandoned { false };

    mutable std::mutex entriesLock;
    std::vector<Entry> entries;
};
