#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace unst
{
/** Tells whether a file holds what its reader expects. */
using FileCheck = std::function<bool (const juce::File&)>;

/** Moves a file that can't be read out of the way of the save that would replace it, to a sibling such as
    "TagsConfig.unreadable.json", numbered if that name is taken, so that the user's data in it can still be
    recovered. A missing or empty file, or one that can be read after all, stays where it is.

    Returns false if the file is still in the way. Any thread but the audio thread.
*/
bool moveAsideIfUnreadable (const juce::File& file, const FileCheck& canRead);
} // namespace unst
