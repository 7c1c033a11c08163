/*
 * Decodes the header strictly in stream order, since the mask must be known before any field after
 * it can be unmasked. The constructor stores the result of `read` in `valid`; metadata and
 * `dataPosition` are filled in only after every text pair was read, so a failure among the pairs
 * leaves both at their initial values.
 */
#include "framework/wav/TzavHeader.h"

#include "core/memory/ByteArray.h"

#include <bit>
#include <cstring>
#include <map>
#include <vector>

namespace dsp1d
{
bool TzavHeader::read (juce::InputStream& stream)
{
    // Tag 4, mask 8, channels 4, frames 8, rate 8, bits 4 and pair count 4 bytes.
    constexpr int fixedSize = 40;
    char start[4];

    if (stream.getNumBytesRemaining() < fixedSize || stream.read (start, 4) != 4 || std::memcmp (start, tag, 4) != 0)
        return false;

    mask = static_cast<std::uint64_t> (stream.readInt64BigEndian());
    const auto read32 = [&] { return stream.readIntBigEndian() ^ static_cast<int> (mask); };
    const auto read64 = [&] { return stream.readInt64BigEndian() ^ static_cast<juce::int64> (mask); };

    numChannels = read32();
    numFrames = read64();
    sampleRate = std::bit_cast<double> (read64());
    bitsPerSample = read32();

    // Gathered first, because a StringPairArray searches all of its keys for each new one.
    std::map<juce::String, std::pair<juce::String, juce::String>> pairs;

    for (auto remaining = static_cast<std::uint32_t> (read32()); remaining > 0; --remaining)
    {
        juce::String key, value;

        if (!readText (stream, key) || !readText (stream, value))
            return false;

        // Keys that differ only in case are one entry, with the first spelling and the last value:
        // "Gain" = 1, then "GAIN" = 2, gives "Gain" = 2.
        pairs.try_emplace (key.toLowerCase(), key, value).first->second.second = value;
    }

    std::map<juce::String, juce::String> distinct;

    for (const auto& [foldedKey, pair] : pairs)
        distinct.insert (pair);

    metadata.addMap (distinct);
    dataPosition = stream.getPosition();
    return true;
}

bool TzavHeader::readText (juce::InputStream& stream, juce::String& text) const
{
    if (stream.getNumBytesRemaining() < 2)
        return false;

    const int length = stream.readShortBigEndian() ^ static_cast<std::uint16_t> (mask);

    if (length < 0 || length > stream.getNumBytesRemaining())
        return false;

    // The extra element stays zero and terminates the text.
    std::vector<char> terminated (static_cast<std::size_t> (length) + 1);

    if (stream.read (terminated.data(), length) != length)
        return false;

    text = miniwl::ByteArray (terminated.data(), length + 1).toString();
    return true;
}
} // namespace dsp1d
