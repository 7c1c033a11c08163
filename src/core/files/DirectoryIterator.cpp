#include "core/files/DirectoryIterator.h"

#include <algorithm>

namespace basekit
{
DirectoryIterator::DirectoryIterator (const File& folder, bool recursive, const String& wildcard, int whatToLookFor)
    : wildcards (wildcard, ";,", "\"'"), flags (whatToLookFor), isRecursive (recursive)
{
    wildcards.trim();
    wildcards.removeEmptyStrings();
    enter (folder);
}

bool DirectoryIterator::next()
{
    while (!levels.empty())
    {
        auto& level = levels.back();
        if (level.nextEntry == level.entries.size())
        {
            levels.pop_back();
            continue;
        }

        auto entry = std::move (level.entries[level.nextEntry++]);
        if (entry.isHidden && (flags & File::ignoreHiddenFiles) != 0)
            continue;

        const auto file = File::createFileWithoutCheckingPath (level.pathWithSeparator + String::fromUTF8 (entry.name));
        if (isRecursive && entry.isDirectory && !entry.isSymbolicLink)
            enter (file);

        if (isWanted (entry))
        {
            currentFile = file;
            currentEntry = std::move (entry);
            return true;
        }
    }
    return false;
}

void DirectoryIterator::enter (const File& folder)
{
    const auto& path = folder.getFullPathName();
    levels.push_back ({ File::addTrailingSeparator (path), platform::listDirectory (path.toStdString()) });
}

bool DirectoryIterator::isWanted (const platform::DirectoryEntry& entry) const
{
    const auto name = String::fromUTF8 (entry.name);
    return (flags & (entry.isDirectory ? File::findDirectories : File::findFiles)) != 0
           && std::ranges::any_of (wildcards,
                                   [&] (const String& pattern) { return name.matchesWildcard (pattern, true); });
}
} // namespace basekit
