/*
 * Scans root folders into trees of nodes keyed by path, searches such trees, and turns them to
 * JSON and back. `Scanner` does its whole work in its constructor, and fills each node in place
 * through the reference that `putFresh` returns. It asks before each entry whether to stop, so a
 * cancelled scan yields the part found so far.
 */
#include "app/stores/FileTree.h"

#include "app/Json.h"
#include "app/stores/KeywordsFileFilter.h"
#include "core/Exception.h"
#include "core/text/UntrustedText.h"
#include "platform/FileSystem.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <filesystem>

namespace unst
{
namespace
{
using Table = FileTreeNode::Table;
using JsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// No path has more levels than this, and everything that walks the tree recurses.
constexpr int maxDepth = 2048;

/** Scans one root folder. */
class Scanner
{
public:
    Scanner (FileTreeNode& root, const ScanHooks& scanHooks) : hooks (scanHooks)
    {
        const std::filesystem::path folder = root.path.toStdString();
        std::error_code ignored;

        // The folders above the root count as ancestors too, or a link back to one of them would
        // bring the scan round to the root again. For /a/b this adds /a and then /. If the path
        // can't be resolved, `canonical` gives an empty one and nothing is added.
        for (auto above = std::filesystem::canonical (folder, ignored); above.has_relative_path();)
        {
            above = above.parent_path();
            ancestors.push_back (platform::identifyFile (above));
        }

        scan (root, folder);
    }

private:
    void scan (FileTreeNode& node, const std::filesystem::path& folder)
    {
        hooks.enteringFolder (node.path);
        ancestors.push_back (platform::identifyFile (folder));

        for (const auto& entry : platform::listDirectory (folder))
        {
            if (hooks.isCancelled())
                break;

            addChild (node, folder / entry.name, entry.isDirectory);
        }

        // The list holds just the folders on the way down to the current one, so siblings must not
        // see this one.
        ancestors.pop_back();
    }

    void addChild (FileTreeNode& parent, const std::filesystem::path& child, bool isFolder)
    {
        // A name that is not UTF-8 can be neither stored in the cache nor opened again from its text.
        const auto path = basekit::readUntrustedText (child.native());
        if (child.native() != path.toRawUTF8())
            return;

        if (!isFolder)
        {
            if (filter.isFileSuitable (juce::File::createFileWithoutCheckingPath (path)))
                FileTreeNode::putFresh (parent.children, path);
        }
        else if (std::ranges::count (ancestors, platform::identifyFile (child)) == 0)
        {
            // Only ancestors are refused, so a folder reached by two links is scanned under both,
            // and just a cycle is cut.
            scan (FileTreeNode::putFresh (parent.children, path), child);
        }
    }

    const ScanHooks& hooks;
    const KeywordsFileFilter filter;
    std::vector<std::optional<platform::FileIdentity>> ancestors;
};

void writeNodes (JsonWriter& writer, const char* key, const Table& table)
{
    writer.Key (key);
    writer.StartArray();

    for (const auto& [path, node] : table)
    {
        writer.StartObject();
        writer.Key ("path");
        writer.String (path.toRawUTF8());
        // Files get an empty `childs` too, so the JSON does not tell them from empty folders.
        writeNodes (writer, "childs", node.children);
        writer.EndObject();
    }

    writer.EndArray();
}

void readNodes (const rapidjson::Value& object, const char* key, Table& table, int depth)
{
    if (!json::hasMember (object, key))
        return;

    const auto& elements = object[key];
    // The depth counts arrays from 0 at `nodes`, and an empty `childs` counts too.
    miniwl::requireWellFormed (elements.IsArray() && depth <= maxDepth);

    for (const auto& element : elements.GetArray())
    {
        const auto& path = json::member (element, "path");
        miniwl::requireWellFormed (path.IsString());
        readNodes (element, "childs", FileTreeNode::putFresh (table, json::toText (path)).children, depth + 1);
    }
}
} // namespace

FileTreeNode& FileTreeNode::putFresh (Table& table, const juce::String& path)
{
    // A path that is already there loses its old children, so the last of two equal entries wins.
    return table.insert_or_assign (table.end(), path, FileTreeNode { path, {} })->second;
}

Table scanFileTrees (const juce::StringArray& folders, const ScanHooks& hooks)
{
    Table trees;
    for (const auto& folder : folders)
        if (!hooks.isCancelled())
            Scanner (FileTreeNode::putFresh (trees, folder), hooks);

    return trees;
}

FileTreeNode* findNode (Table& table, const juce::String& path)
{
    for (auto& [key, node] : table)
    {
        if (key == path)
            return &node;

        // The prefix is only a hint: in a search for /a/bc/d, the sibling /a/b matches as well. A
        // miss inside it therefore goes on to the next sibling rather than ending the search.
        if (path.startsWith (key))
            if (auto* found = findNode (node.children, path))
                return found;
    }

    return nullptr;
}

std::string fileTreesToJson (const Table& table)
{
    rapidjson::StringBuffer text;
    JsonWriter writer (text);
    writer.StartObject();
    writeNodes (writer, "nodes", table);
    writer.EndObject();
    return { text.GetString(), text.GetSize() };
}

Table fileTreesFromJson (const char* utf8)
{
    const auto root = json::parse (utf8);
    miniwl::requireWellFormed (root.IsObject());

    Table table;
    readNodes (root, "nodes", table, 0);
    return table;
}
} // namespace unst
