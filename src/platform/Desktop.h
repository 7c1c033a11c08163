#pragma once

#include "platform/Process.h"

#include <optional>
#include <string>

/* Hands things to the user's desktop. Helpers start from an argument list and never through a shell, so any path or
   address is passed on as it is. JUCE's functions for the same jobs do use a shell: don't call them. */
namespace platform
{
/** Opens a file, folder or address with its default application, without waiting for that.
    False for an empty target, for one that starts with "-", and when no helper could be started. */
bool openDocument (const std::string& target);

/** The same, with the opener to watch: it reports failure when nothing could open the target. */
std::optional<StartedProgram> startOpening (const std::string& target);

/** Shows a file in the file manager, selected if the file manager offers that. Waits a few seconds at most.
    The path must be absolute. */
bool revealFile (const std::string& path);

/** Moves a file or folder to the user's trash, with the record that lets the desktop restore it. The path must be
    absolute. True if nothing is left there, which includes a file that was already gone; otherwise the file stays. */
[[nodiscard]] bool moveToTrash (const std::string& path);
} // namespace platform
