/*
 * Holds the folder list, favourites and path tags in one `Contents`, which is read at start-up and
 * written back from copies. Changes are made under the write lock, and the listeners are told
 * while it is still held. A job on the worker pool looks for missing folders and posts a message
 * when the answer changes. Events of the tag table are passed on for the paths that carry the tag.
 */
#include "app/stores/MvlResTreeManager.h"

#include "app/stores/StoreFormat.h"
#include "core/messaging/MessageAsync.h"
#include "platform/FileSystem.h"

#include <algorithm>

namespace
{
using namespace unst::storeformat;
using dsp1d::APropertySet;

constexpr std::chrono::seconds pauseBetweenSaves { 2 };
constexpr std::chrono::seconds pauseBetweenFolderChecks { 10 };

juce::StringArray readPaths (const APropertySet& root, const juce::String& key)
{
    juce::StringArray paths;
    for (const auto& element : readElements (root, key))
        paths.add (readText (element, "path"));

    return paths;
}

void writePaths (APropertySet& root, const juce::String& key, const juce::StringArray& paths)
{
    std::vector<APropertySet> elements;
    for (const auto& path : paths)
        elements.emplace_back().setString ("path", path);

    root.setPropertySetArray (key, elements);
}

void removeFirst (juce::StringArray& paths, const juce::String& path)
{
    // `indexOf` gives -1 for an unknown path, which `remove` ignores.
    paths.remove (paths.indexOf (path));
}
} // namespace

std::optional<MvlResTreeManager::Contents> MvlResTreeManager::Contents::read (const juce::File& source)
try
{
    const auto root = APropertySet::loadFromFile (source);
    Contents stored { readPaths (root, "paths"), readPaths (root, "favoritesPaths"), {} };

    for (const auto& element : readElements (root, "pathTags"))
        stored.pathTags[readText (element, "path")] = readTagIds (element);

    return stored;
}
catch (...)
{
    return std::nullopt;
}

bool MvlResTreeManager::Contents::readsWhole (const juce::File& source)
{
    const auto stored = read (source);
    return stored && holdsExactly (source, stored->toPropertySet());
}

APropertySet MvlResTreeManager::Contents::toPropertySet() const
{
    std::vector<APropertySet> taggedPaths;
    for (const auto& [path, ids] : pathTags)
    {
        auto& element = taggedPaths.emplace_back();
        element.setString ("path", path);
        element.setIntArray ("tags", { ids.begin(), ids.end() });
    }

    APropertySet root;
    writePaths (root, "paths", paths);
    writePaths (root, "favoritesPaths", favourites);
    root.setPropertySetArray ("pathTags", taggedPaths);
    return root;
}

/** Looks for missing folders on the worker pool, and reports on the message thread. */
class MvlResTreeManager::MvlResTreeManagerWarningThread
{
public:
    explicit MvlResTreeManagerWarningThread (MvlResTreeManager& manager) : owner (manager) { job.start(); }

    ~MvlResTreeManagerWarningThread()
    {
        // Once the job has stopped, no new message is posted. Closing the gate waits for a report
        // in progress, and one that is still queued then finds it closed and leaves the manager
        // alone.
        job.stop();
        const std::scoped_lock guard (gate->lock);
        gate->isOpen = false;
    }

private:
    /** The last plug-in may be deleted on another thread just as the report begins. */
    struct Gate
    {
        std::recursive_mutex lock;
        bool isOpen = true;
    };

    void check()
    {
        // `getPaths` gives a copy, so a slow disk is not searched under the store's lock.
        const auto isMissing = [] (const juce::String& path) { return !platform::identifyFile (path.toStdString()); };
        const bool anyIsMissing = std::ranges::any_of (owner.getPaths(), isMissing);

        // `exchange` gives the previous answer, so a message goes out just when it changes. From
        // the initial false, the checks true, true, false post at the first and the third. The
        // message shares the gate, which may therefore outlive this object.
        if (owner.folderIsMissing.exchange (anyIsMissing) != anyIsMissing)
            messages.post ([&manager = owner, sharedGate = gate] { report (manager, *sharedGate); });
    }

    static void report (MvlResTreeManager& manager, Gate& gate)
    {
        // Held until the listeners have returned, so the destructor can't finish while the manager
        // is in use here.
        const std::scoped_lock gateGuard (gate.lock);
        if (!gate.isOpen)
            return;

        const juce::ScopedWriteLock guard (manager.lock);
        manager.callListeners<Listener> (&Listener::missingFoldersChanged);
    }

    MvlResTreeManager& owner;
    const std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    miniwl::MessageAsync messages;
    unst::PeriodicJob job { pauseBetweenFolderChecks, [this] { check(); } };
};

MvlResTreeManager::MvlResTreeManager() : SharedStore (foldersFileName, pauseBetweenSaves)
{
    if (auto stored = Contents::read (file))
        contents = std::move (*stored);

    // Compares what would be saved with what is stored, which also catches entries that reading
    // passes over.
    if (!holdsExactly (file, contents.toPropertySet()))
        keepAsideIfStillUnreadable (Contents::readsWhole);

    // The first check may start at once on another thread and reads the paths, so they must be
    // loaded by now.
    warningJob = std::make_unique<MvlResTreeManagerWarningThread> (*this);
    tagTable->addListener (this);
    startSaving();
}

MvlResTreeManager::~MvlResTreeManager()
{
    // Tag events and folder checks end before the last save, so neither can reach a store that is
    // being taken apart. `finishSaving` has to run here, while the `takeSnapshot` override and
    // `contents` still exist.
    tagTable->removeListener (this);
    warningJob.reset();
    finishSaving();
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void MvlResTreeManager::addPath (juce::String path)
{
    const juce::ScopedWriteLock guard (lock);
    markDirty();
    if (contents.paths.addIfNotAlreadyThere (path))
        callListeners<Listener> (&Listener::pathAdded, path);
}

void MvlResTreeManager::replacePath (const juce::String& oldPath, const juce::String& newPath)
{
    const juce::ScopedWriteLock guard (lock);
    // The new path takes over the old one's position: replacing A by C in A, B gives C, B.
    const int index = contents.paths.indexOf (oldPath);
    if (index < 0 || oldPath == newPath)
        return;

    contents.paths.set (index, newPath);
    markDirty();
    callListeners<Listener> (&Listener::pathsReloaded);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void MvlResTreeManager::removePath (juce::String path)
{
    const juce::ScopedWriteLock guard (lock);
    // The next two calls lock again, which a thread that already holds the write lock may do. Both
    // mark the store dirty. `pathRemoved` comes last, when the favourite and the tags are already
    // gone.
    removeFirst (contents.paths, path);
    removeFavoritePath (path, true);
    clearTagsOfPath (path);
    callListeners<Listener> (&Listener::pathRemoved, path);
}

juce::StringArray MvlResTreeManager::getPaths() const
{
    const juce::ScopedReadLock guard (lock);
    return contents.paths;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void MvlResTreeManager::addFavoritePath (juce::String path, bool notify)
{
    const juce::ScopedWriteLock guard (lock);
    markDirty();
    if (contents.favourites.addIfNotAlreadyThere (path) && notify)
        callListeners<Listener> (&Listener::favoritePathAdded, path);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void MvlResTreeManager::removeFavoritePath (juce::String path, bool notify)
{
    const juce::ScopedWriteLock guard (lock);
    removeFirst (contents.favourites, path);
    markDirty();
    if (notify)
        callListeners<Listener> (&Listener::favoritePathRemoved, path);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void MvlResTreeManager::replaceFavoritePath (const juce::String& oldPath, juce::String newPath)
{
    const juce::ScopedWriteLock guard (lock);
    auto& favourites = contents.favourites;

    if (oldPath == newPath || !favourites.contains (oldPath))
        return;

    // Taking out `newPath` first avoids a duplicate, but can shift the others, so the index is
    // looked up afterwards. Replacing C by A in A, B, C leaves B, C, then sets index 1 and gives
    // B, A.
    favourites.removeString (newPath);
    favourites.set (favourites.indexOf (oldPath), newPath);
    markDirty();
    callListeners<Listener> (&Listener::favoritePathAdded, newPath);
}

bool MvlResTreeManager::isFavorite (const juce::String& path) const
{
    const juce::ScopedReadLock guard (lock);
    return contents.favourites.contains (path);
}

juce::StringArray MvlResTreeManager::getFavoritePaths() const
{
    const juce::ScopedReadLock guard (lock);
    return contents.favourites;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void MvlResTreeManager::addTagsToPath (juce::String path, const TagIds& ids)
{
    const juce::ScopedWriteLock guard (lock);
    // A path without an entry gets `ids` as its own, and the loop then finds nothing to add. One
    // that carries 1 and 2 and is given 2 and 3 ends with 1, 2, 3.
    auto& carried = contents.pathTags.try_emplace (path, ids).first->second;
    for (const int id : ids)
        carried.addIfNotAlreadyThere (id);

    markDirty();
    callListeners<Listener> (&Listener::tagsAddedToPath, path);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void MvlResTreeManager::removeTagFromPath (juce::String path, int id)
{
    const juce::ScopedWriteLock guard (lock);
    const auto entry = contents.pathTags.find (path);
    if (entry == contents.pathTags.end())
        return;

    entry->second.removeIf ([id] (int carried) { return carried == id; });
    // A path that loses its last tag loses its entry, so it is not saved with an empty list.
    if (entry->second.isEmpty())
        contents.pathTags.erase (entry);

    markDirty();
    callListeners<Listener> (&Listener::tagsRemovedFromPath, path);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param)
void MvlResTreeManager::clearTagsOfPath (juce::String path)
{
    const juce::ScopedWriteLock guard (lock);
    markDirty();
    if (contents.pathTags.erase (path) != 0)
        callListeners<Listener> (&Listener::tagsRemovedFromPath, path);
}

MvlResTreeManager::TagIds MvlResTreeManager::getTagsOfPath (const juce::String& path) const
{
    const juce::ScopedReadLock guard (lock);
    const auto entry = contents.pathTags.find (path);
    return entry != contents.pathTags.end() ? entry->second : TagIds();
}

bool MvlResTreeManager::pathHasTag (const juce::String& path, int id) const
{
    return getTagsOfPath (path).contains (id);
}

juce::StringArray MvlResTreeManager::getPathsWithTags (const TagIds& ids) const
{
    const juce::ScopedReadLock guard (lock);
    juce::StringArray found;

    // One common tag is enough: with ids 2 and 3, a path that carries 1 and 3 is found. No ids
    // give no paths.
    for (const auto& [path, carried] : contents.pathTags)
        if (std::ranges::find_first_of (carried, ids) != carried.end())
            found.add (path);

    return found;
}

MvlResTreeManager::Snapshot MvlResTreeManager::takeSnapshot() const
{
    // The copy lets the file be written without reading `contents`, which may change meanwhile.
    return [this, copy = contents] { copy.toPropertySet().saveToFile (file); };
}

void MvlResTreeManager::tagRemoved (int id)
{
    const juce::ScopedWriteLock guard (lock);
    // The paths come as a separate list, since `removeTagFromPath` may erase map entries while the
    // loop runs. The tag table holds its write lock during this call, so a listener must not take
    // the two locks in the other order elsewhere.
    for (const auto& path : getPathsWithTags ({ id }))
        removeTagFromPath (path, id);
}

void MvlResTreeManager::tagChanged (int id)
{
    // Nothing is written, but only one thread at a time may walk the listeners.
    const juce::ScopedWriteLock guard (lock);
    for (const auto& path : getPathsWithTags ({ id }))
        callListeners<Listener> (&Listener::pathTagsChanged, path);
}
