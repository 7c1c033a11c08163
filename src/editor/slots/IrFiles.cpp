#include "editor/slots/IrFiles.h"

#include "core/Succeeds.h"
#include "framework/ir/ImpulseResponse.h"

#include <algorithm>

namespace
{
/** JUCE's file times are whole seconds, and would miss a change that follows another closely. */
std::filesystem::file_time_type modificationTime (const juce::File& file)
{
    std::error_code ignored;
    return std::filesystem::last_write_time (file.getFullPathName().toStdString(), ignored);
}

bool comesFirst (const juce::File& a, const juce::File& b)
{
    const auto order = a.getFileName().compareNatural (b.getFileName());
    return order != 0 ? order < 0 : a < b;
}
} // namespace

bool isIrPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && juce::File (path).hasFileExtension ("wav;cwav");
}

std::optional<juce::File> IrFolderStepper::findNeighbour (const juce::File& current, Direction direction)
{
    if (current == juce::File())
        return {};

    if (current.getParentDirectory() == folder && modificationTime (folder) == folderTime)
        if (auto listed = findInList (current, direction); listed && listed->existsAsFile())
            return listed;

    readFolder (current.getParentDirectory());
    return findInList (current, direction);
}

void IrFolderStepper::readFolder (const juce::File& newFolder)
{
    folder = newFolder;
    folderTime = modificationTime (folder);
    files = folder.findChildFiles (juce::File::findFiles, false);

    // A dangling link is listed, though it does not exist.
    files.removeIf ([] (const juce::File& file) { return !isIrPath (file.getFullPathName()) || !file.existsAsFile(); });
    std::sort (files.begin(), files.end(), comesFirst);
}

std::optional<juce::File> IrFolderStepper::findInList (const juce::File& current, Direction direction) const
{
    if (files.isEmpty())
        return {};

    // A file that is no longer listed counts as the first.
    const auto position = std::max (files.indexOf (current), 0) + (direction == Direction::next ? 1 : -1);
    const auto neighbour = files[juce::negativeAwareModulo (position, files.size())];
    return neighbour != current ? std::optional (neighbour) : std::nullopt;
}

bool SourceFileCheck::isMissingOrChanged (const dsp1d::ImpulseResponse& response)
{
    const auto file = response.getFile();

    if (file == juce::File())
        return false;

    Question question { file, file.getSize(), modificationTime (file), response.getSourceDigest() };

    if (question != answered)
    {
        // A failure to read may pass without the file changing, so it is not remembered.
        if (!miniwl::succeeds ([&] { differs = response.differsFromSourceFile(); }))
            return true;

        answered = std::move (question);
    }

    return differs;
}
