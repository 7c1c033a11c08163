#pragma once

#include "framework/state/DumpObj.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace test
{
/** One entry of a state as it lies in the image. */
struct Record
{
    juce::String key, typeName;
    miniwl::ByteArray bytes;
};

inline std::vector<Record> recordsOf (const dsp1d::DumpObj& object)
{
    std::vector<Record> records;

    for (const auto& key : object.getKeys())
    {
        const auto& entry = object.getEntry (key);
        records.push_back ({ key, entry.typeName, *entry.record });
    }

    return records;
}

/** The image written by hand from the format's description: records with any type name, sums that fit. The last
    record may claim more bytes than there are. */
inline miniwl::ByteArray imageOf (const std::vector<Record>& records, int overrunOfLast = 0)
{
    miniwl::ByteArray payload, data;
    payload.appendValue<std::int32_t> (100);
    payload.appendCString ("Unnamed");
    payload.append ("KEYS", 4);
    payload.appendValue ((std::int32_t) records.size());

    for (const auto& record : records)
    {
        payload.appendCString (record.key);
        payload.appendCString (record.typeName);
        payload.appendValue ((std::int32_t) data.size());
        payload.appendValue ((std::int32_t) record.bytes.size() + (&record == &records.back() ? overrunOfLast : 0));
        payload.append ("NEXT", 4);
        data.append (record.bytes);
    }

    payload.append ("DATA", 4);
    payload.append (data);
    miniwl::ByteArray image ("LQVS", 4);
    image.appendValue ((std::int32_t) payload.byteSum());
    image.append (payload);
    return image;
}

inline dsp1d::DumpObj objectOf (const std::vector<Record>& records)
{
    dsp1d::DumpObj object;
    object.loadFromBinary (imageOf (records));
    return object;
}

/** A record of any type name, with a sum that fits. */
inline miniwl::ByteArray recordOf (const juce::String& typeName, const miniwl::ByteArray& value)
{
    miniwl::ByteArray record;
    record.appendCString (typeName);
    record.appendValue ((std::int32_t) value.byteSum());
    record.append (value);
    return record;
}

inline dsp1d::DumpObj without (const dsp1d::DumpObj& object, const juce::String& key)
{
    auto records = recordsOf (object);
    std::erase_if (records, [&] (const Record& record) { return record.key == key; });
    return objectOf (records);
}
} // namespace test
