// Loads arbitrary bytes as a state image and reads every entry as every family of type.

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
} // namespace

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
