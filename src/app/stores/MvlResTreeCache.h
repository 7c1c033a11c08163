#pragma once

#include "app/stores/FileTree.h"
#include "app/stores/MvlResTreeManager.h"

#include <memory>

class MvlResTreeCacheScanWindow;

/** The file trees below the user's IR folders, so that a search need not list the disk. It is kept, compressed, in
    "ResTreeCache.data"; a file that can't be read gives an empty cache. Hold a `MvlResTreeCache::User` to reach it.

    A folder that leaves the folder list leaves the cache. One that joins the list is not scanned until someone asks.
*/
class MvlResTreeCache final : public unst::SharedStore,
                              public miniwl::SharedSingleton<MvlResTreeCache>,
                              private MvlResTreeManager::Listener
{
public:
    using Node = unst::FileTreeNode;
    using NodeTable = Node::Table;

    MvlResTreeCache();
    ~MvlResTreeCache() override;

    /** Replaces the trees of these folders, listing the disk on the calling thread. */
    void scanFolders (const juce::StringArray& folders);

    /** The same behind a modal window that can cancel it. Returns at once. Message thread; needs a display. */
    void scanWithProgress (const juce::StringArray& folders);

    /** These change the files of one cached folder. Paths that are folders on disk are passed over, and a folder that
        is not cached stays so. */
    void addFiles (const juce::String& folder, const juce::StringArray& files);
    void removeFiles (const juce::String& folder, const juce::StringArray& files);
    void replaceFiles (const juce::String& folder, const juce::StringArray& files);

    /** A failure is silent: the old file stays, and the background job tries again. */
    void save() noexcept { saveQuietly(); }

    /** Hold the read lock while walking the table, and call no other store meanwhile. */
    const juce::ReadWriteLock& getLock() const noexcept { return lock; }
    const NodeTable& getNodeTable() const noexcept { return roots; }

private:
    void merge (NodeTable trees);
    void editFolder (const juce::String& folder, const std::function<void (NodeTable& children)>& edit);

    Snapshot takeSnapshot() const override;
    void pathRemoved (const juce::String& path) override;

    MvlResTreeManager::User folderList;
    NodeTable roots;
    std::unique_ptr<MvlResTreeCacheScanWindow> scanWindow;
};
