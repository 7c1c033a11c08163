#pragma once

#include <juce_core/juce_core.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace unst
{
/** A folder or an IR file, with all that lies below it. */
struct FileTreeNode
{
    /** By bytes, which is much quicker than by characters for paths that share a long start. */
    struct PathOrder
    {
        bool operator() (const juce::String& a, const juce::String& b) const noexcept
        {
            return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
        }
    };

    /** Each node's key is its `path`. */
    using Table = std::map<juce::String, FileTreeNode, PathOrder>;

    /** Puts an empty node into the table, in place of any with that path. */
    static FileTreeNode& putFresh (Table& table, const juce::String& path);

    bool operator== (const FileTreeNode&) const = default;

    juce::String path;
    Table children; ///< Empty for a file and for an empty folder alike.
};

/** How a scan reports and is stopped. Both are called on the scanning thread. */
struct ScanHooks
{
    std::function<void (const juce::String& path)> enteringFolder = [] (const juce::String&) {};
    std::function<bool()> isCancelled = [] { return false; };
};

/** Lists the sub-folders and IR files below each folder, hidden ones included. Links are followed, except those that
    lead to a folder's own ancestors. A folder that can't be listed has no children. */
FileTreeNode::Table scanFileTrees (const juce::StringArray& folders, const ScanHooks& hooks = {});

/** The first node with that path, depth first, or null. */
FileTreeNode* findNode (FileTreeNode::Table& table, const juce::String& path);

/** {"nodes": [{"path": ..., "childs": [...]}, ...]}, indented. */
std::string fileTreesToJson (const FileTreeNode::Table& table);

/** Throws `miniwl::malformedData`. */
FileTreeNode::Table fileTreesFromJson (const char* utf8);
} // namespace unst
