/*
 * Saves a store's contents, from a background job or by a direct call. A save copies the contents
 * under the read lock and writes the copy under fileLock alone, so that the store stays usable
 * during the disk work. Numbered snapshots keep an older copy from replacing a newer one.
 */
#include "app/stores/SharedStore.h"

#include "app/DataFile.h"
#include "core/Exception.h"

namespace unst
{
SharedStore::SharedStore (const juce::String& fileName, std::chrono::milliseconds pauseBetweenSaves)
    : file (dataFile (fileName)), saveJob (pauseBetweenSaves, [this] { saveIfDirty(); })
{}

void SharedStore::addListener (miniwl::MListener* listener)
{
    const juce::ScopedWriteLock guard (lock);
    MListenerManger::addListener (listener);
}

void SharedStore::removeListener (miniwl::MListener* listener) noexcept
{
    const juce::ScopedWriteLock guard (lock);
    MListenerManger::removeListener (listener);
}

void SharedStore::save()
try
{
    const auto [number, write] = [this]
    {
        const juce::ScopedReadLock guard (lock);
        // Cleared before the copy, not after the write, so that a change made during the write
        // stays marked for the next run.
        dirty = false;
        return std::pair (++snapshotsTaken, takeSnapshot());
    }();

    // The job and a direct caller can get here in either order.
    const std::scoped_lock guard (fileLock);
    // If snapshot 2 reaches the disk first, snapshot 1 is skipped.
    if (number > snapshotOnDisk)
    {
        if (unreadableFileCheck)
        {
            // If this throws, the check stays set for the next save and write() isn't reached.
            miniwl::requireWellFormed (moveAsideIfUnreadable (file, unreadableFileCheck));
            unreadableFileCheck = nullptr;
        }

        write();
        snapshotOnDisk = number;
    }
}
catch (...)
{
    markDirty();
    throw;
}

void SharedStore::saveQuietly() noexcept
try
{
    save();
}
catch (...)
{
    // The store is still marked dirty, so the next run tries again.
}

void SharedStore::saveIfDirty() noexcept
{
    if (dirty)
        saveQuietly();
}

void SharedStore::finishSaving() noexcept
{
    // Stopped first, so that the last save comes after the job's own.
    saveJob.stop();
    saveIfDirty();
}
} // namespace unst
