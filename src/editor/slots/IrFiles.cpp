#include "editor/slots/IrFiles.h"

#include "core/Succeeds.h"
#include "framework/ir/ImpulseResponse.h"

#include <juce_events/juce_events.h>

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

/** What the looks remember, which only the one that runs touches. */
struct SourceFileCheck::Looks
{
    struct Question
    {
        juce::File file;
        juce::int64 size;
        std::filesystem::file_time_type time;
        miniwl::ByteArray loadedDigest;

        bool operator== (const Question&) const = default;
    };

    /** May wait on the disk for ever. */
    bool look (const dsp1d::ImpulseResponse::Source& loaded, bool responseIsEmpty)
    {
        Question question { loaded.file, loaded.file.getSize(), modificationTime (loaded.file), loaded.md5 };

        if (question == answered)
            return answer;

        // A failure to read may pass without the file changing, so it is not remembered.
        bool differs = true;
        if (!miniwl::succeeds ([&] { differs = dsp1d::ImpulseResponse::differsFromFile (loaded, responseIsEmpty); }))
            return true;

        answered = std::move (question);
        return answer = differs;
    }

    std::optional<Question> answered;
    bool answer = false;
};

namespace
{
bool sameSource (const dsp1d::ImpulseResponse::Source& a, const dsp1d::ImpulseResponse::Source& b)
{
    return a.file == b.file && a.md5 == b.md5 && a.size == b.size;
}
} // namespace

SourceFileCheck::SourceFileCheck (std::function<void()> onAnswerChanged)
    : answerChanged (std::move (onAnswerChanged)), looks (std::make_shared<Looks>())
{}

SourceFileCheck::~SourceFileCheck() = default;

bool SourceFileCheck::isMissingOrChanged (const dsp1d::ImpulseResponse& response)
{
    const auto& loaded = response.getSource();

    // An answer about another file says nothing of this one.
    if (loaded.file != lookedAt.file)
        differs = false;

    lookedAt = loaded;

    if (loaded.file == juce::File())
        return false;

    if (lookUnderway)
        return differs;

    lookUnderway = true;
    auto found = std::make_shared<bool> (false);

    threads.start ([looks = looks, loaded, empty = response.isEmpty(), found] { *found = looks->look (loaded, empty); },
                   [this, found, loaded, alive = std::weak_ptr (alive)]
                   {
                       juce::MessageManager::callAsync (
                           [this, found, loaded, alive]
                           {
                               if (alive.lock() == nullptr)
                                   return;

                               lookUnderway = false;

                               // The response changed while it was looked at: the owner asks again.
                               if (!sameSource (loaded, lookedAt))
                                   return answerChanged();

                               if (*found != differs)
                               {
                                   differs = *found;
                                   answerChanged();
                               }
                           });
                   });
    return differs;
}
