/*
 * Saves bytes by filling a new file in the target's folder and renaming it over the target as the
 * last step. The path overload does the work: it resolves links, checks what stands at the target,
 * writes and closes the sibling, then renames it. The juce::File overload converts its arguments
 * and turns the error code into a Result.
 */
#include "core/files/SafeReplace.h"

#include "platform/FileHandle.h"

#include <filesystem>

namespace miniwl
{
namespace
{
namespace fs = std::filesystem;

std::error_code checkReplaceable (const fs::file_status& status)
{
    if (!fs::exists (status))
        return {};
    if (!fs::is_regular_file (status))
        return std::make_error_code (fs::is_directory (status) ? std::errc::is_a_directory : std::errc::not_supported);
    // On POSIX systems a rename needs write access to the folder, not to the file, so without this
    // test a read-only file would be replaced.
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return std::make_error_code (std::errc::permission_denied);
    return {};
}

std::error_code writeAndClose (platform::FileHandle& file, std::string_view bytes, Flush flush)
{
    if (const auto error = file.write (bytes.data(), bytes.size()).error)
        return error;
    if (const auto error = flush == Flush::wait ? file.sync() : std::error_code())
        return error;
    // Closing can report a write that failed late, so its error counts too.
    return file.close();
}

fs::path followLinks (const fs::path& path)
{
    std::error_code missing;
    auto resolved = fs::canonical (path, missing);
    // canonical() fails for a path that does not exist, so a new file keeps the path as given.
    return missing ? path : resolved;
}
} // namespace

std::error_code replaceFileSafely (const std::string& path, std::string_view bytes, Flush flush)
{
    if (path.empty())
        return std::make_error_code (std::errc::no_such_file_or_directory);

    std::error_code ignored;
    // A rename onto a link would replace the link itself.
    const auto target = followLinks (path);
    const auto oldStatus = fs::status (target, ignored);
    if (const auto error = checkReplaceable (oldStatus))
        return error;

    // The sibling's name leaves out the target's, which may already be as long as a name can be.
    const auto sibling = target.parent_path() / ("." + juce::Uuid().toString().toStdString() + ".tmp");
    platform::FileHandle file;
    if (const auto error = file.open (sibling.string(), platform::FileHandle::Mode::createNew))
        return error;

    // Comes while the sibling is still empty, so that a private file's bytes are not written first
    // and restricted later.
    if (fs::exists (oldStatus))
        fs::permissions (sibling, oldStatus.permissions(), ignored);

    auto error = writeAndClose (file, bytes, flush);
    if (!error)
        fs::rename (sibling, target, error);
    // The error may come from the write or the rename. The removal reports into `ignored`, so the
    // caller still gets the first cause.
    if (error)
        fs::remove (sibling, ignored);
    return error;
}

bool createFolder (const juce::File& folder)
{
    // Unlike a check followed by a creation, this takes a folder that appears in between as made.
    std::error_code error;
    fs::create_directories (folder.getFullPathName().toStdString(), error);
    // create_directories() also returns false for a folder that already exists, so the error code
    // decides.
    return !error;
}

juce::Result replaceFileSafely (const juce::File& target, const void* data, std::size_t size, Flush flush)
{
    const auto error = replaceFileSafely (target.getFullPathName().toStdString(),
                                          std::string_view (static_cast<const char*> (data), size), flush);
    return error ? juce::Result::fail (error.message()) : juce::Result::ok();
}
} // namespace miniwl
