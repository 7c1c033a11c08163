/*
 * Keeps scanned folder trees in memory and mirrors them to disk as compressed JSON. Scans hand
 * whole trees to `merge`, while the file edits go through `editFolder`, which changes the children
 * of one node. Both work under the write lock and mark the store dirty, and `takeSnapshot` turns
 * the table into text for the saver.
 */
#include "app/stores/MvlResTreeCache.h"

#include "app/stores/MvlResTreeCacheScanWindow.h"
#include "core/Exception.h"
#include "core/files/SafeReplace.h"

namespace
{
using NodeTable = MvlResTreeCache::NodeTable;

constexpr std::chrono::seconds pauseBetweenSaves { 10 };

NodeTable readCompressed (const juce::File& file)
try
{
    juce::FileInputStream stored (file);
    miniwl::requireWellFormed (stored.openedOk());

    juce::GZIPDecompressorInputStream inflater (stored);
    juce::MemoryOutputStream text;
    text << inflater;
    // The parser needs a terminating zero. The stored text brings its own, but one from a stream
    // that was cut short may not.
    text.writeByte (0);
    return unst::fileTreesFromJson (static_cast<const char*> (text.getData()));
}
catch (...)
{
    return {};
}

/** One zlib stream, which holds the text and its terminating zero. */
void writeCompressed (const std::string& text, const juce::File& file)
{
    juce::MemoryOutputStream bytes;
    // The compressor is a temporary: its destructor flushes the last bytes at the end of this
    // statement, before `bytes` is written out.
    miniwl::requireWellFormed (juce::GZIPCompressorOutputStream (bytes).write (text.c_str(), text.size() + 1));
    miniwl::requireWellFormed (miniwl::createFolder (file.getParentDirectory()));
    miniwl::requireWellFormed (miniwl::replaceFileSafely (file, bytes.getData(), bytes.getDataSize()).wasOk());
}

bool isFolder (const juce::String& path)
{
    // A path that no longer exists counts as a file, so `removeFiles` can drop what is already
    // deleted.
    return juce::File::createFileWithoutCheckingPath (path).isDirectory();
}

void putFiles (NodeTable& children, const juce::StringArray& files)
{
    for (const auto& path : files)
        if (!isFolder (path))
            MvlResTreeCache::Node::putFresh (children, path);
}
} // namespace

MvlResTreeCache::MvlResTreeCache() : SharedStore ("ResTreeCache.data", pauseBetweenSaves), roots (readCompressed (file))
{
    folderList->addListener (this);
    startSaving();
}

MvlResTreeCache::~MvlResTreeCache()
{
    // The window goes first, since its receiver calls `merge` on this object. Saving ends here and
    // not in the base destructor, where `takeSnapshot` could no longer reach this class.
    scanWindow.reset();
    folderList->removeListener (this);
    finishSaving();
}

void MvlResTreeCache::scanFolders (const juce::StringArray& folders)
{
    if (!folders.isEmpty())
        merge (unst::scanFileTrees (folders));
}

void MvlResTreeCache::scanWithProgress (const juce::StringArray& folders)
{
    if (folders.isEmpty())
        return;

    // Not before now, since a host without a display must be able to run the plug-in.
    if (scanWindow == nullptr)
        scanWindow = std::make_unique<MvlResTreeCacheScanWindow> ([this] (auto trees) { merge (std::move (trees)); });

    scanWindow->scan (folders);
}

void MvlResTreeCache::merge (NodeTable trees) // NOLINT(performance-unnecessary-value-param): swapped into
{
    // The old trees end up in `trees`, and are freed once the lock is released.
    const juce::ScopedWriteLock guard (lock);
    // Trees that the scan did not cover stay: with A and B cached, a scan of B and C leaves A, the
    // new B and C.
    for (auto& [path, tree] : trees)
        std::swap (roots[path], tree);

    markDirty();
}

void MvlResTreeCache::addFiles (const juce::String& folder, const juce::StringArray& files)
{
    editFolder (folder, [&] (NodeTable& children) { putFiles (children, files); });
}

void MvlResTreeCache::removeFiles (const juce::String& folder, const juce::StringArray& files)
{
    editFolder (folder,
                [&] (NodeTable& children)
                {
                    for (const auto& path : files)
                        if (!isFolder (path))
                            children.erase (path);
                });
}

void MvlResTreeCache::replaceFiles (const juce::String& folder, const juce::StringArray& files)
{
    editFolder (folder,
                [&] (NodeTable& children)
                {
                    // Clearing comes first, or the new files would go too. With sub-folder S,
                    // a.wav and b.wav cached, replacing by b.wav and c.wav leaves S, b.wav and
                    // c.wav.
                    std::erase_if (children, [] (const auto& child) { return !isFolder (child.first); });
                    putFiles (children, files);
                });
}

void MvlResTreeCache::editFolder (const juce::String& folder, const std::function<void (NodeTable&)>& edit)
{
    if (folder.isEmpty())
        return;

    const juce::ScopedWriteLock guard (lock);
    if (auto* node = unst::findNode (roots, folder))
        edit (node->children);

    markDirty();
}

MvlResTreeCache::Snapshot MvlResTreeCache::takeSnapshot() const
{
    return [this, text = unst::fileTreesToJson (roots)] { writeCompressed (text, file); };
}

void MvlResTreeCache::pathRemoved (const juce::String& path)
{
    // The folder list holds its own write lock during this call. Taking the two locks in the other
    // order elsewhere could deadlock.
    const juce::ScopedWriteLock guard (lock);
    roots.erase (path);
    markDirty();
}
