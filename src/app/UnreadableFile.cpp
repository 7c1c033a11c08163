/*
 * Renames a file that its reader rejects, testing existence and size first so that the reader only
 * sees files with content.
 */
#include "app/UnreadableFile.h"

#include "platform/FileSystem.h"

namespace unst
{
bool moveAsideIfUnreadable (const juce::File& file, const FileCheck& canRead)
{
    if (!file.existsAsFile() || file.getSize() == 0 || canRead (file))
        return true;

    const auto aside =
        file.getSiblingFile (file.getFileNameWithoutExtension() + ".unreadable" + file.getFileExtension())
            .getNonexistentSibling();
    // Another file may take the chosen name after it was found free.
    return !platform::renameWithoutReplacing (file.getFullPathName().toStdString(),
                                              aside.getFullPathName().toStdString());
}
} // namespace unst
