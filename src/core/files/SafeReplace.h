#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace miniwl
{
/** Whether a save waits until its bytes are on the disk. */
enum class Flush
{
    wait,
    leaveToSystem ///< For a file that is rewritten all through a drag. A full disk is still noticed.
};

/** Gives a file new contents, all or nothing. This is the one way in which the product saves a file.

    The bytes go to a hidden sibling, which is checked, synchronised and then renamed over the target. On failure the
    old file is untouched and no sibling is left. The folder must exist. A symbolic link is written through,
    permissions are kept, and a read-only file or anything that is not a regular file is refused. No bytes give an
    empty file. Blocks on the disk; any thread but the audio thread.
*/
[[nodiscard]] juce::Result replaceFileSafely (const juce::File& target, const void* data, std::size_t size,
                                              Flush flush = Flush::wait);

/** The same for a UTF-8 path. */
[[nodiscard]] std::error_code replaceFileSafely (const std::string& path, std::string_view bytes,
                                                 Flush flush = Flush::wait);

/** Creates a folder to save into, and the parents that it lacks. True if the folder is there afterwards, also when
    another thread or process creates it at the same moment, as the first saves of several plug-in instances do.
    Any thread but the audio thread. */
[[nodiscard]] bool createFolder (const juce::File& folder);
} // namespace miniwl
