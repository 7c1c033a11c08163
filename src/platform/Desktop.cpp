/*
 * Opens, reveals and trashes files for the desktop. Opening and revealing start helper programs,
 * and revealing falls back to opening the parent folder. Trashing is done here with file
 * operations: a record is created to reserve a name, filled and closed, and only then is the file
 * moved in beside it. A failure along the way takes the record out again.
 */
#include "platform/Desktop.h"

#include "platform/FileHandle.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/PercentEncoding.h"
#include "platform/Process.h"

#include <array>
#include <ctime>
#include <filesystem>
#include <optional>

namespace platform
{
namespace
{
namespace fs = std::filesystem;

constexpr std::chrono::milliseconds fileManagerTimeout { 3000 };

bool isPresent (const fs::path& path)
{
    // A dangling link counts as present, because the link itself is examined. So does a path that
    // cannot be examined, since only `not_found` means absent.
    std::error_code ignored;
    return fs::symlink_status (path, ignored).type() != fs::file_type::not_found;
}

/** The user's trash, laid out as freedesktop.org defines it: each entry of files/ has a record in info/. */
class Trash
{
public:
    bool accept (const fs::path& file) const
    {
        FileHandle record;
        const auto name = createFolders() ? claimName (file, record) : std::nullopt;
        if (!name)
            return false;

        const auto text = restoreRecord (file);
        // The order matters: closing can still report a write error, so the file moves only once
        // its record is complete.
        if (!record.write (text.data(), text.size()).error && !record.close() && !moveFile (file, files / *name))
            return true;

        std::error_code ignored;
        // With the source still there, whatever reached the trash is a spare copy. If the source
        // is gone, that may be the only copy, so it stays.
        if (isPresent (file))
            fs::remove (files / *name, ignored);
        fs::remove (recordPath (*name), ignored);
        return false;
    }

private:
    bool createFolders() const
    {
        std::error_code ignored;
        // `create_directories` is true only when it made the folder, so an existing trash keeps
        // its permissions.
        if (root.is_absolute() && fs::create_directories (root, ignored))
            fs::permissions (root, fs::perms::owner_all, ignored);
        fs::create_directory (files, ignored);
        fs::create_directory (info, ignored);
        // Creating a folder that exists is no failure; what counts is that both are there now.
        return fs::is_directory (files, ignored) && fs::is_directory (info, ignored);
    }

    /** Creating the record exclusively is what reserves a name against other programs. */
    std::optional<std::string> claimName (const fs::path& file, FileHandle& record) const
    {
        constexpr std::size_t maxStemBytes = 200; // Leaves room for the number and the record's extension.
        const auto stem = file.stem().string().substr (0, maxStemBytes);

        for (int number = 1;; ++number)
        {
            // A second "take.wav" becomes "take.2.wav", a third "take.3.wav".
            const auto name = stem + (number > 1 ? "." + std::to_string (number) : "") + file.extension().string();
            if (std::error_code ignored; fs::exists (fs::symlink_status (files / name, ignored)))
                continue;

            // If another program takes the name after the check above, `file_exists` moves on to
            // the next number. Any other error ends the search, which could otherwise go on for
            // ever.
            const auto error = record.open (recordPath (name), FileHandle::Mode::createNew);
            if (error != std::errc::file_exists)
                return error ? std::nullopt : std::optional (name);
        }
    }

    fs::path recordPath (const std::string& name) const { return info / (name + ".trashinfo"); }

    static std::string restoreRecord (const fs::path& file)
    {
        const auto now = std::time (nullptr);
        std::tm local {};
        std::array<char, 32> date {};
        std::strftime (date.data(), date.size(), "%Y-%m-%dT%H:%M:%S", ::localtime_r (&now, &local));
        return "[Trash Info]\nPath=" + percentEncode (file.string(), "/") + "\nDeletionDate=" + date.data() + "\n";
    }

    fs::path root = fs::path (folderPath (Folder::userData)) / "Trash";
    // Both are built from `root`, which must stay declared before them.
    fs::path files = root / "files", info = root / "info";
};
} // namespace

std::optional<StartedProgram> startOpening (const std::string& target)
{
    // A leading "-" would be read as an option by the opener.
    if (target.empty() || target.starts_with ('-'))
        return std::nullopt;

    return startProgram ({ "xdg-open", target });
}

bool openDocument (const std::string& target)
{
    return startOpening (target).has_value();
}

bool revealFile (const std::string& path)
{
    if (!path.starts_with ('/'))
        return false;

    // `--print-reply` makes the helper wait for the file manager's answer, so a missing service
    // shows up as failure.
    const bool selected =
        runProgram ({ "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                      "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                      "array:string:file://" + percentEncode (path, "/"), "string:" },
                    fileManagerTimeout);
    return selected || openDocument (fs::path (path).parent_path());
}

bool moveToTrash (const std::string& path)
{
    return path.starts_with ('/') && (!isPresent (path) || Trash().accept (path));
}
} // namespace platform
