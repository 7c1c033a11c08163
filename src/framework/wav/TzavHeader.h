#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>

namespace dsp1d
{
/** The header of a masked impulse-response container: the tag, a 64-bit mask, then big-endian fields that are each
    stored XOR-ed with as many of the mask's low bits as they have. Its samples are never read. */
struct TzavHeader
{
    static constexpr const char* tag = "TZAV";

    /** Reads from the stream's present position. Bad content leaves `valid` false. */
    explicit TzavHeader (juce::InputStream& stream) : headerPosition (stream.getPosition()) { valid = read (stream); }

    juce::int64 headerPosition, dataPosition = 0;
    std::uint64_t mask = 0;
    double sampleRate = std::numeric_limits<double>::quiet_NaN();
    juce::int64 numFrames = 0;
    int numChannels = 0, bitsPerSample = 0;
    juce::StringPairArray metadata;
    bool valid = false;

private:
    bool read (juce::InputStream&);
    bool readText (juce::InputStream&, juce::String& text) const;
};
} // namespace dsp1d
