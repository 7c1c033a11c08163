#include "framework/state/DumpObj.h"

#include "dsp/buffers/ABuffer.h"
#include "framework/state/DumpedHelperManager.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace dsp1d
{
using miniwl::ByteArray;
using miniwl::ByteArrayReader;
using miniwl::requireWellFormed;

namespace
{
using Marker = std::array<char, 4>;

constexpr Marker imageTag { 'L', 'Q', 'V', 'S' };
constexpr Marker keysMarker { 'K', 'E', 'Y', 'S' };
constexpr Marker nextMarker { 'N', 'E', 'X', 'T' };
constexpr Marker dataMarker { 'D', 'A', 'T', 'A' };
constexpr int imageVersion = 100;

// Entries may share their bytes, and without a limit a small forged image could claim gigabytes that way.
constexpr std::int64_t maxRecordBytesPerImageByte = 16;

template <typename T>
void expect (ByteArrayReader& reader, const T& value)
{
    requireWellFormed (reader.readValue<T>() == value);
}

/** Appends the sum of the bytes that `append` adds, and then those bytes. */
template <typename Append>
void appendSummed (ByteArray& out, Append append)
{
    const int start = appendAfterPlaceholder (out, append);
    fillPlaceholder (out, start, out.byteSum (start));
}

/** A large value is copied once for each container around it. Doubling every one of those blocks would spread them so
    far that the heap shrinks and grows again with each undo step. Small additions still double, as a list needs. */
void makeRoom (ByteArray& out, std::int64_t numBytes)
{
    if (numBytes > out.size() && numBytes <= std::numeric_limits<int>::max() - out.size())
        out.ensureCapacity (out.size() + static_cast<int> (numBytes));
}

/** Reads a sum, and compares it with that of all that follows. */
bool readSumMatches (ByteArrayReader& reader, const ByteArray& bytes)
{
    const int sum = reader.readValue<int>();
    return sum == bytes.byteSum (reader.getPosition());
}

bool readRecordHeaderMatches (ByteArrayReader& reader, const ByteArray& record, const juce::String& typeName)
{
    return reader.readCString() == typeName && readSumMatches (reader, record);
}
} // namespace

void DumpObj::setFloatBuffer (const juce::String& key, const ABuffer<float>& value)
{
    set (key, value);
}

void DumpObj::readDoubleArray (const juce::String& key, double* destination, int count) const
{
    const auto bytes = get<ByteArray> (key);
    requireWellFormed (bytes.size() == count * std::int64_t { sizeof (double) });
    ByteArrayReader (bytes).readInto (destination, bytes.size());
}

std::vector<const DumpObj::Table::Entry*> DumpObj::inImageOrder() const
{
    // The table's own order depends on how it was filled, so a state loaded and saved again would come out shuffled.
    std::vector<const Table::Entry*> ordered;
    ordered.reserve (static_cast<std::size_t> (entries.size()));

    for (const auto& entry : entries)
        ordered.push_back (&entry);

    std::ranges::sort (ordered, [] (const auto* a, const auto* b) { return a->key.compare (b->key) < 0; });
    return ordered;
}

miniwl::MArray<juce::String> DumpObj::getKeys() const
{
    miniwl::MArray<juce::String> keys;

    for (const auto* entry : inImageOrder())
        keys.add (entry->key);

    return keys;
}

ByteArray DumpObj::toBinary() const
{
    ByteArray image;
    appendImageTo (image);
    return image;
}

juce::MemoryBlock DumpObj::toMemoryBlock() const
{
    const auto image = toBinary();
    return { image.data(), static_cast<std::size_t> (image.size()) };
}

void DumpObj::appendImageTo (ByteArray& out) const
{
    const auto appendPayload = [&]
    {
        out.appendValue (imageVersion);
        out.appendCString (name);
        out.appendValue (keysMarker);
        out.appendValue (entries.size());
        std::uint32_t offset = 0;
        const auto ordered = inImageOrder();

        for (const auto* each : ordered)
        {
            out.appendCString (each->key);
            out.appendCString (each->value.typeName);
            out.appendValue (offset);
            out.appendValue (each->value.record->size());
            out.appendValue (nextMarker);
            offset += static_cast<std::uint32_t> (each->value.record->size());
        }

        out.appendValue (dataMarker);
        makeRoom (out, offset);

        for (const auto* each : ordered)
            out.append (*each->value.record);
    };

    out.appendValue (imageTag);
    appendSummed (out, appendPayload);
}

void DumpObj::loadFromBase64 (const juce::String& text)
{
    ByteArray image;
    image.assignFromBase64 (text);
    loadFromBinary (image);
}

void DumpObj::loadFromFile (const juce::File& file)
{
    ByteArray image;
    image.loadFromFile (file);
    loadFromBinary (image);
}

DumpObj::ParsedImage DumpObj::parseImage (const ByteArray& image)
{
    ByteArrayReader reader (image);
    expect (reader, imageTag);
    requireWellFormed (readSumMatches (reader, image));
    expect (reader, imageVersion);

    ParsedImage parsed;
    parsed.name = reader.readCString();
    expect (reader, keysMarker);

    for (int remaining = reader.readValue<int>(); remaining > 0; --remaining)
    {
        auto& entry = parsed.entries.add ({});
        entry.key = reader.readCString();
        entry.typeName = reader.readCString();
        entry.offset = reader.readValue<int>();
        entry.size = reader.readValue<int>();
        expect (reader, nextMarker);
    }

    expect (reader, dataMarker);
    parsed.dataPosition = reader.getPosition();
    return parsed;
}

void DumpObj::buildFromImage (const ByteArray& image, const ParsedImage& parsed)
{
    const int dataSize = image.size() - parsed.dataPosition;
    auto budget = maxRecordBytesPerImageByte * image.size();
    decltype (entries) loaded (entries.getNumBuckets());

    for (const auto& [key, typeName, offset, size] : parsed.entries)
    {
        budget -= size;
        requireWellFormed (offset >= 0 && size >= 0 && size <= dataSize - offset && budget >= 0);
        loaded.set (key,
                    { typeName, std::make_shared<ByteArray> (image.subArray (parsed.dataPosition + offset, size)) });
    }

    name = defaultName;
    entries = std::move (loaded);
}

void DumpObj::registerType (const std::type_info& type, const juce::String& typeName, const HelperFactory& factory)
{
    DumpedHelperManager::get().add (type, typeName, factory());
}

juce::String DumpObj::getTypeName (const std::type_info& type)
{
    return DumpedHelperManager::get().find (type).typeName;
}

DumpObj::Entry DumpObj::encodeValue (const std::type_info& type, const void* value)
{
    const auto codec = DumpedHelperManager::get().find (type);
    const auto record = std::make_shared<ByteArray> (codec.typeName);
    appendSummed (*record, [&] { codec.helper->encode (value, *record); });
    return { codec.typeName, record };
}

bool DumpObj::decodeValue (const std::type_info& type, const ByteArray& record, void* target)
{
    const auto codec = DumpedHelperManager::get().find (type);
    ByteArrayReader reader (record);
    return readRecordHeaderMatches (reader, record, codec.typeName) && codec.helper->decode (target, reader);
}

bool DumpObj::storedTypeMatches (const std::type_info& type, const ByteArray& record)
{
    ByteArrayReader reader (record);
    return readRecordHeaderMatches (reader, record, getTypeName (type));
}
} // namespace dsp1d
