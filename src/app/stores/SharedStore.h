#pragma once

#include "app/UnreadableFile.h"
#include "app/stores/PeriodicJob.h"
#include "core/messaging/MListener.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

namespace unst
{
/** The base of the stores that all plug-in instances share: a lock, listeners, and a file that is saved in the
    background after a change, and once more at the end.

    Any thread but the audio thread. Listeners are called on the thread that made the change, under the write lock,
    and may call back into the store. Locks are taken in the order tags, folders, cache.
*/
class SharedStore : public miniwl::MListenerManger
{
public:
    /** Unlike the base's, these take the lock. */
    void addListener (miniwl::MListener* listener);
    void removeListener (miniwl::MListener* listener) noexcept;

    /** Writes the file now. On failure the old file stays, the background job tries again, and
        `miniwl::malformedData` is thrown. */
    void save();

protected:
    /** Holds a copy of the store's contents and writes it, or throws. */
    using Snapshot = std::function<void()>;

    SharedStore (const juce::String& fileName, std::chrono::milliseconds pauseBetweenSaves);

    /** Called under the read lock. The slow part belongs in the result, which is called without. */
    virtual Snapshot takeSnapshot() const = 0;

    /** The derived constructor ends with the first of these, and its destructor calls the second. */
    void startSaving() noexcept { saveJob.start(); }
    void finishSaving() noexcept;

    void markDirty() noexcept { dirty = true; }

    /** For a constructor that could not take all that its file holds: the first save moves that file aside, unless
        `canRead` finds by then that it can, and writes nothing while it can't be moved. */
    void keepAsideIfStillUnreadable (FileCheck canRead) { unreadableFileCheck = std::move (canRead); }

    /** Never throws. */
    void saveQuietly() noexcept;

    const juce::File file;
    juce::ReadWriteLock lock;

private:
    void saveIfDirty() noexcept;

    std::atomic<bool> dirty { false };
    std::atomic<std::uint64_t> snapshotsTaken { 0 };

    std::mutex fileLock;
    std::uint64_t snapshotOnDisk = 0;
    FileCheck unreadableFileCheck;

    PeriodicJob saveJob;
};
} // namespace unst
