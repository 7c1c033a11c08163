// Loads arbitrary bytes as a state image and reads every entry as every family of type.

#include "Seeds.h"
#include "dsp/buffers/ABuffer.h"
#include "framework/state/APropertySet.h"
#include "framework/state/DumpObj.h"
#include "framework/state/MultiDimArray.h"

#include <cstdint>
#include <cstdlib>

namespace
{
using namespace dsp1d;
using miniwl::ByteArray;
using miniwl::MArray;

/** The errors that damaged data is documented to give. Any other ends the run. */
template <typename Action>
void allowingRefusal (Action action)
{
    try
    {
        action();
    }
    catch (int)
    {}
    catch (const char*)
    {}
}

/** Mutations hardly ever hit upon a right sum, so it is made for them. */
ByteArray withSum (ByteArray prefix, const ByteArray& summed)
{
    prefix.appendValue (summed.byteSum());
    prefix.append (summed);
    return prefix;
}

template <typename... Types>
void decodeAsEach (const ByteArray& encoded)
{
    const auto decodeAs = [&]<typename T> (T value)
    {
        const auto record = withSum (ByteArray (DumpObj::getTypeName (typeid (T))), encoded);

        if (DumpObj::decodeValue (typeid (T), record, &value))
            DumpObj::encodeValue (typeid (T), &value);
    };

    (allowingRefusal ([&] { decodeAs (Types {}); }), ...);
}

void loadAndSave (const ByteArray& image)
{
    DumpObj state;
    state.loadFromBinary (image);

    for (const auto& key : state.getKeys())
        allowingRefusal ([&] { state.getObject (key); });

    // What was loaded must survive being saved.
    const auto saved = state.toBinary();

    if (DumpObj::parseImage (saved).entries.size() != state.getKeys().size())
        std::abort();
}

/** An input is read in three ways: as an image less its tag and sum, as base 64, and as the bytes of one value. */
std::vector<ByteArray> makeSeeds()
{
    constexpr int sumSize = 4, tagSize = 4;

    DumpObj inner;
    inner.setDouble ("gain", 0.5);
    const auto json = APropertySet::fromString (R"({ "a": [1, "2", true, null], "b": { "c": -0.5e3 } })");

    DumpObj state;
    state.set ("flag", true);
    state.set ("numbers", MArray<double> { 1.0, -2.0 });
    state.set ("grid", miniwl::MultiDimArray<float> { { 1.0f, 2.0f }, { 2, 1 } });
    state.set ("texts", juce::StringArray { "one", "two" });
    state.set ("buffer", ABuffer<float> (2, 3));
    state.set ("buffers", MArray<ABuffer<double>> { ABuffer<double> (1, 2) });
    state.set ("nested", inner);
    state.set ("list", MArray<DumpObj> { inner, inner });
    state.set ("json", json);
    state.set ("jsons", MArray<APropertySet> { json, json });

    std::vector seeds { state.toBinary().subArray (tagSize + sumSize), ByteArray (inner.toBase64()) };

    for (const auto& key : state.getKeys())
    {
        const auto& [typeName, record] = state.getEntry (key);
        seeds.push_back (record->subArray (ByteArray (typeName).size() + sumSize));
    }

    return seeds;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    fuzz::plantSeeds ({ *argv, *argv + *argc }, makeSeeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const ByteArray input (data, static_cast<int> (size));
    ByteArray text = input;
    text.appendValue ('\0');

    allowingRefusal ([&] { loadAndSave (withSum ({ "LQVS", 4 }, input)); });
    allowingRefusal ([&] { DumpObj().loadFromBase64 (text.toString()); });

    decodeAsEach<bool, double, MArray<bool>, MArray<double>, miniwl::MultiDimArray<float>, juce::String,
                 juce::StringArray, ByteArray, ABuffer<float>, MArray<ABuffer<double>>, DumpObj, MArray<DumpObj>,
                 APropertySet, MArray<APropertySet>> (input);
    return 0;
}
