#pragma once

#include "platform/FileHandle.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace basekit
{
/** A JUCE input stream of a regular file, which is opened without waiting: there is none for a file that is missing
    or cannot be read, nor for one that is no regular file (a pipe, a device, a socket), whose opening could wait for
    ever. One thread at a time.
*/
class RegularFileStream final : public juce::InputStream
{
public:
    /** The stream, buffered, or nullptr. */
    static std::unique_ptr<juce::InputStream> open (const juce::File& file);

    juce::int64 getTotalLength() override { return handle.size(); }
    bool isExhausted() override { return position >= getTotalLength(); }
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    RegularFileStream() = default;

    platform::FileHandle handle;
    juce::int64 position = 0;
};
} // namespace basekit
