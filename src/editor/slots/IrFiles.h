#pragma once

#include "core/memory/ByteArray.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <optional>

namespace dsp1d
{
class ImpulseResponse;
}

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

/** Tells whether the file that an IR was loaded from still holds that IR. Cheap enough to ask often: the file is
    hashed again only when its size or its time has changed, or another IR has been loaded. */
class SourceFileCheck
{
public:
    /** False for an IR without a source file. A file that can't be read counts as changed. */
    bool isMissingOrChanged (const dsp1d::ImpulseResponse& response);

private:
    struct Question
    {
        juce::File file;
        juce::int64 size;
        std::filesystem::file_time_type time;
        miniwl::ByteArray loadedDigest;

        bool operator== (const Question&) const = default;
    };

    std::optional<Question> answered;
    bool differs = false;
};
