#pragma once

#include "core/files/File.h"
#include "core/text/StringArray.h"
#include "platform/FileSystem.h"

#include <vector>

namespace basekit
{
/** Walks the children of a folder. A folder comes before its contents; otherwise the order is the file system's.
    A symbolic link to a folder is listed but not entered, so the walk always ends. */
class DirectoryIterator
{
public:
    /** `wildcard` may list several patterns, separated by ";" or ","; they ignore case. `whatToLookFor` combines the
        flags of File::TypesOfFileToFind. */
    DirectoryIterator (const File& folder, bool recursive, const String& wildcard = "*",
                       int whatToLookFor = File::findFiles);

    /** Moves to the next match. False when there is none. */
    bool next();

    /** The current match, and its kind, size and times. */
    const File& getFile() const noexcept { return currentFile; }
    const platform::DirectoryEntry& getEntry() const noexcept { return currentEntry; }

private:
    struct Level
    {
        String pathWithSeparator;
        std::vector<platform::DirectoryEntry> entries;
        std::size_t nextEntry = 0;
    };

    void enter (const File& folder);
    bool isWanted (const platform::DirectoryEntry& entry) const;

    StringArray wildcards;
    int flags;
    bool isRecursive;
    std::vector<Level> levels;
    File currentFile;
    platform::DirectoryEntry currentEntry;
};
} // namespace basekit
