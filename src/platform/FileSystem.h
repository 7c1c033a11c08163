#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

/* What std::filesystem does not offer. Paths are UTF-8. */
namespace platform
{
/** What a folder says about one of its children. A symbolic link is described by its target. */
struct DirectoryEntry
{
    std::string name;
    bool isDirectory = false;
    bool isSymbolicLink = false;
    bool isHidden = false;
    bool isReadOnly = false;
    std::int64_t size = 0;

    /** Milliseconds since 1970. Where no creation time is kept, that of the last status change stands in. */
    std::int64_t modificationTimeMs = 0, creationTimeMs = 0;
};

/** A folder's children, in no particular order. Empty when it cannot be read. */
std::vector<DirectoryEntry> listDirectory (const std::string& path);

/** What tells one file or folder from another, whichever links lead to it. */
struct FileIdentity
{
    std::uint64_t device = 0, inode = 0;

    bool operator== (const FileIdentity&) const = default;
};

/** Follows links. Empty when there is nothing at the path. */
std::optional<FileIdentity> identifyFile (const std::string& path) noexcept;

/** False on network and optical volumes. */
bool isOnLocalDisk (const std::string& path) noexcept;

/** Moves a file or folder, replacing the destination in one step. Only regular files can move between volumes. */
std::error_code moveFile (const std::string& from, const std::string& to);

/** Renames a file or folder within its volume, in one step that fails with `file_exists` when anything stands at the
    destination, even if it appeared a moment ago. */
std::error_code renameWithoutReplacing (const std::string& from, const std::string& to);
} // namespace platform
