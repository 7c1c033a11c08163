#pragma once

#include <string>

namespace platform
{
enum class Folder
{
    home,
    documents,
    desktop,
    music,
    videos,
    pictures,
    userConfiguration, ///< `$XDG_CONFIG_HOME`, or else `~/.config`.
    userData,          ///< `$XDG_DATA_HOME`, or else `~/.local/share`.
    sharedApplicationData,
    sharedDocuments,
    temporary,
    system,
    applications
};

/** Where a well-known folder is, whether or not it exists. Looked up at every call; empty when unknown. */
std::string folderPath (Folder folder);
} // namespace platform
