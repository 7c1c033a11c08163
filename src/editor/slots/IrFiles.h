#pragma once

#include "framework/ir/ImpulseResponse.h"
#include "processor/DetachableReads.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

/** True for an absolute path that ends in ".wav" or ".cwav", in either case. The disk is not asked. */
bool isIrPath (const juce::String& path);

/** Steps through the IR files of a folder in natural order ("IR 2" before "IR 10"), wrapping at the ends.
    The folder is read again only when it has changed. */
class IrFolderStepper
{
public:
    enum class Direction
    {
        previous,
        next
    };

    /** The file beside `current` in its folder, if there is another one. */
    std::optional<juce::File> findNeighbour (const juce::File& current, Direction direction);

private:
    void readFolder (const juce::File& newFolder);
    std::optional<juce::File> findInList (const juce::File& current, Direction direction) const;

    juce::File folder;
    std::filesystem::file_time_type folderTime;
    juce::Array<juce::File> files;
};

/** Tells whether the file that an IR was loaded from still holds that IR, without waiting on the disk: each look at
    the file runs on a thread of its own, and its answer comes back on the message thread. The file is hashed again
    only when its size or its time has changed, or another IR has been loaded. A look at a folder that has stopped
    answering holds up only the looks after it. Message thread only.
*/
class SourceFileCheck
{
public:
    /** `answerChanged` runs on the message thread when a look ends with another answer than the one before. */
    explicit SourceFileCheck (std::function<void()> answerChanged);
    ~SourceFileCheck();

    SourceFileCheck (const SourceFileCheck&) = delete;
    SourceFileCheck& operator= (const SourceFileCheck&) = delete;

    /** The answer of the last look that has ended at this response's file, false before there is one, and false for an
        IR without a source file; a file that can't be read counts as changed. Starts another look unless one is
        underway.
    */
    bool isMissingOrChanged (const dsp1d::ImpulseResponse& response);

private:
    struct Looks;

    std::function<void()> answerChanged;
    const std::shared_ptr<Looks> looks;
    const std::shared_ptr<int> alive = std::make_shared<int>();
    dsp1d::ImpulseResponse::Source lookedAt;
    bool lookUnderway = false, differs = false;

    // Last, so that no answer is handed on once the rest is going.
    DetachableReads threads;
};
