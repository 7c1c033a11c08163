/*
 * Turns a Folder value into a path, taken from an environment variable, from the user-dirs.dirs
 * list or from a fixed string. folderPath and userFolder call each other: userFolder asks for the
 * configuration folder to find the list, and that case does not lead back to userFolder, so the
 * recursion ends. No result is cached, so a changed variable or list counts from the next call on.
 */
#include "platform/Folders.h"

#include "platform/System.h"

#include <array>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace platform
{
namespace
{
/** By the XDG rules, a relative path counts as unset. */
std::string pathFromEnvironment (const char* variable, const std::string& fallback)
{
    const auto path = environmentVariable (variable);
    return path.starts_with ('/') ? path : fallback;
}

std::string homeFolder()
{
    if (auto home = pathFromEnvironment ("HOME", {}); !home.empty())
        return home;

    // The strings of the entry, pw_dir among them, lie in this buffer, so it must live until the
    // returned string has copied the path.
    std::array<char, 16384> strings {};
    passwd entry {};
    passwd* found = nullptr;
    ::getpwuid_r (::getuid(), &entry, strings.data(), strings.size(), &found);
    return found != nullptr ? found->pw_dir : "";
}

std::string inHome (const std::string& relativePath)
{
    const auto home = homeFolder();
    // Without a home, the result stays empty instead of becoming a path at the root, such as
    // /.config.
    return home.empty() ? home : home + "/" + relativePath;
}

/** Looks for a line such as XDG_MUSIC_DIR="$HOME/Musik". */
std::string userFolder (const std::string& key, const std::string& defaultName)
{
    const std::string start = "XDG_" + key + "_DIR=\"", homePrefix = "$HOME/";
    std::ifstream list (folderPath (Folder::userConfiguration) + "/user-dirs.dirs");

    for (std::string line; std::getline (list, line);)
    {
        if (!line.starts_with (start))
            continue;
        // In XDG_MUSIC_DIR="$HOME/Musik", the path starts at 15 and the last quote is at 26, which
        // leaves the 11 characters of $HOME/Musik.
        const auto path = line.substr (start.size(), line.rfind ('"') - start.size());
        return path.starts_with (homePrefix) ? inHome (path.substr (homePrefix.size())) : path;
    }
    return inHome (defaultName);
}
} // namespace

std::string folderPath (Folder folder)
{
    switch (folder)
    {
        case Folder::home: return homeFolder();
        case Folder::documents: return userFolder ("DOCUMENTS", "Documents");
        case Folder::desktop: return userFolder ("DESKTOP", "Desktop");
        case Folder::music: return userFolder ("MUSIC", "Music");
        case Folder::videos: return userFolder ("VIDEOS", "Videos");
        case Folder::pictures: return userFolder ("PICTURES", "Pictures");
        case Folder::userConfiguration: return pathFromEnvironment ("XDG_CONFIG_HOME", inHome (".config"));
        case Folder::userData: return pathFromEnvironment ("XDG_DATA_HOME", inHome (".local/share"));
        case Folder::sharedApplicationData: return "/var/lib";
        case Folder::sharedDocuments: return "/usr/share";
        case Folder::temporary: return pathFromEnvironment ("TMPDIR", "/tmp");
        case Folder::system: return "/usr/lib";
        case Folder::applications: return "/opt";
    }
    return {};
}
} // namespace platform
