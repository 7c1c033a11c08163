/*
 * Renames a file within its folder. renamedFile only works out the new path, and renameFile moves
 * the file and then tells the listeners.
 */
#include "app/viewmodels/MvlTreeViewModel.h"

#include "platform/FileSystem.h"

juce::File MvlTreeViewModel::renamedFile (const juce::File& file, const juce::String& newName)
{
    // A separator in the name would lead out of the folder.
    if (newName.isEmpty() || newName.containsChar (juce::File::getSeparatorChar()))
        return {};

    // Not getSiblingFile(), which takes a name that starts with "~" for a home folder.
    const auto folder = juce::File::addTrailingSeparator (file.getParentDirectory().getFullPathName());
    // The extension is added to whatever was typed: "b" for "/irs/a.wav" gives "/irs/b.wav", and
    // "b.wav" gives "/irs/b.wav.wav".
    return juce::File::createFileWithoutCheckingPath (folder + newName + file.getFileExtension());
}

bool MvlTreeViewModel::renameFile (
    juce::File file, // NOLINT(performance-unnecessary-value-param): may be the tree's own
    const juce::String& newName)
{
    const auto target = renamedFile (file, newName);

    // renameWithoutReplacing gives a true value when it fails.
    if (target == juce::File()
        || platform::renameWithoutReplacing (file.getFullPathName().toStdString(),
                                             target.getFullPathName().toStdString()))
        return false;

    callListeners<Listener> (&Listener::fileRenamed, file, target);
    return true;
}
