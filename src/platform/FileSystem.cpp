/*
 * Lists, identifies and moves files with Linux calls where the standard library falls short. Moves
 * try a plain rename first and take a slower route only for the particular error that calls for
 * it. Those routes undo their own partial work when a step before the last one fails. Errors come
 * back as codes or as empty results.
 */
#include "platform/FileSystem.h"

#include "platform/FileHandle.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform
{
namespace
{
namespace fs = std::filesystem;

std::int64_t toMilliseconds (const statx_timestamp& time) noexcept
{
    // Times before 1970 work too: -1 s and 750,000,000 ns give -1000 + 750 = -250.
    return time.tv_sec * 1000 + time.tv_nsec / 1'000'000;
}

DirectoryEntry describe (const fs::directory_entry& child)
{
    std::error_code ignored;
    DirectoryEntry entry;
    entry.name = child.path().filename();
    entry.isHidden = entry.name.starts_with ('.');
    entry.isSymbolicLink = child.is_symlink (ignored);

    struct statx info
    {};
    // Without flags, `statx` follows links. For a dangling link it fails, and the entry keeps its
    // name and link flag with defaults for the rest.
    if (::statx (AT_FDCWD, child.path().c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return entry;

    entry.isDirectory = S_ISDIR (info.stx_mode);
    // Looks at the owner's write bit alone, whoever is asking.
    entry.isReadOnly = (info.stx_mode & S_IWUSR) == 0;
    entry.size = entry.isDirectory ? 0 : static_cast<std::int64_t> (info.stx_size);
    entry.modificationTimeMs = toMilliseconds (info.stx_mtime);
    // The mask tells whether the file system really supplied a creation time.
    entry.creationTimeMs = toMilliseconds ((info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_ctime);
    return entry;
}

/** The source goes only once a whole copy stands at the destination. */
std::error_code moveBetweenVolumes (const fs::path& from, const fs::path& to)
{
    // The copy is made in the destination's folder so that the final rename stays within one
    // volume and replaces the target in one step.
    auto copy = (to.parent_path() / ".moving-XXXXXX").string();
    const int descriptor = ::mkostemp (copy.data(), O_CLOEXEC);
    if (descriptor < 0)
        return lastError();

    std::error_code error, ignored;
    fs::copy_file (from, copy, fs::copy_options::overwrite_existing, error);
    // `copy_file` wrote into the file that this descriptor holds open, so syncing it puts the copy
    // on disk before the source is removed.
    if (!error && ::fsync (descriptor) != 0)
        error = lastError();
    ::close (descriptor);

    if (!error)
        fs::rename (copy, to, error);
    if (error)
        fs::remove (copy, ignored);
    else
        fs::remove (from, error);
    // If only removing the source failed, the error is returned with both files in place.
    return error;
}
} // namespace

std::vector<DirectoryEntry> listDirectory (const std::string& path)
{
    std::vector<DirectoryEntry> entries;
    std::error_code error;
    // An error part way ends the loop and keeps the entries read so far.
    for (fs::directory_iterator child (path, error), end; !error && child != end; child.increment (error))
        entries.push_back (describe (*child));
    return entries;
}

std::optional<FileIdentity> identifyFile (const std::string& path) noexcept
{
    struct stat info
    {};
    // Inode numbers are unique only within a device, so both are needed.
    return ::stat (path.c_str(), &info) == 0 ? std::optional (FileIdentity { info.st_dev, info.st_ino }) : std::nullopt;
}

bool isOnLocalDisk (const std::string& path) noexcept
{
    constexpr std::array<std::uint32_t, 6> remoteOrOptical { NFS_SUPER_MAGIC,  SMB_SUPER_MAGIC,   SMB2_SUPER_MAGIC,
                                                             CIFS_SUPER_MAGIC, ISOFS_SUPER_MAGIC, UDF_SUPER_MAGIC };
    struct statfs volume
    {};
    // A path that cannot be queried counts as local. The cast lets magic numbers with the top bit
    // set compare equal, whatever the width of `f_type`.
    return ::statfs (path.c_str(), &volume) != 0
           || std::ranges::count (remoteOrOptical, static_cast<std::uint32_t> (volume.f_type)) == 0;
}

std::error_code moveFile (const std::string& from, const std::string& to)
{
    std::error_code error, ignored;
    fs::rename (from, to, error);
    // A folder on another volume is not copied; the caller gets `cross_device_link`.
    if (error == std::errc::cross_device_link && fs::is_regular_file (from, ignored))
        return moveBetweenVolumes (from, to);
    return error;
}

std::error_code renameWithoutReplacing (const std::string& from, const std::string& to)
{
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    // `EINVAL` leads to the fallback; everything else, `file_exists` included, goes to the caller.
    if (errno != EINVAL)
        return lastError();

    // A file system that cannot refuse in the rename itself: a hard link does refuse, and then the old name goes.
    std::error_code ignored;
    // Folders cannot be hard-linked.
    if (!fs::is_regular_file (fs::symlink_status (from, ignored)))
        return std::make_error_code (std::errc::operation_not_supported);
    if (::link (from.c_str(), to.c_str()) != 0)
        return lastError();
    if (::unlink (from.c_str()) != 0)
    {
        // Kept before the new name is removed again, as that call may change `errno`.
        const auto error = lastError();
        ::unlink (to.c_str());
        return error;
    }
    return {};
}
} // namespace platform
