/*
 * Turns the JSON of tags and folders into typed values. Members that must be there go through
 * requireMember and requireString, which throw a C string when the member is missing or has
 * another type. readElements and readTagId are lenient instead, and fall back to an empty array or
 * 0.
 */
#include "app/stores/StoreFormat.h"

#include "core/text/UntrustedText.h"

#include <rapidjson/document.h>

#include <cstdlib>

namespace unst::storeformat
{
namespace
{
// Takes the digits that the text starts with and never fails: "12abc" gives 12, "abc" gives 0.
int leadingInteger (const char* text) noexcept
{
    return static_cast<int> (std::strtol (text, nullptr, 10));
}

const dsp1d::APropertySet::Value& requireMember (const dsp1d::APropertySet& object, const juce::String& key)
{
    if (const auto* member = object.get (key))
        return *member;

    throw "has no key";
}

const char* requireString (const dsp1d::APropertySet::Value& value)
{
    if (!value.IsString())
        throw "type not match";

    return value.GetString();
}
} // namespace

miniwl::MArray<dsp1d::APropertySet> readElements (const dsp1d::APropertySet& object, const juce::String& key)
{
    return object.hasKey (key) ? object.getPropertySetArray (key) : miniwl::MArray<dsp1d::APropertySet>();
}

juce::String readText (const dsp1d::APropertySet& object, const juce::String& key)
{
    return basekit::readUntrustedText (requireString (requireMember (object, key)));
}

int readTagId (const dsp1d::APropertySet& tag)
{
    if (const auto text = tag.getString ("id"))
        return leadingInteger (text->toRawUTF8());

    return tag.getInt ("id").value_or (0);
}

juce::Colour readTagColour (const dsp1d::APropertySet& tag)
{
    const auto text = readText (tag, "color");
    // The comma alone decides which of the two forms is read.
    if (!text.containsChar (','))
        return juce::Colour::fromString (text);

    const auto parts = juce::StringArray::fromTokens (text, ",", "");
    // A part that is missing reads as an empty string and so as 0: "255,128" has blue 0. The cast
    // keeps the low eight bits, so 300 becomes 44.
    const auto part = [&] (int index) { return static_cast<juce::uint8> (leadingInteger (parts[index].toRawUTF8())); };
    return { part (0), part (1), part (2) };
}

bool holdsExactly (const juce::File& file, const dsp1d::APropertySet& contents)
try
{
    // Parsing the file and serialising it again drops its spacing, while the order of members
    // still counts.
    return dsp1d::APropertySet::loadFromFile (file).toString() == contents.toString();
}
catch (...)
{
    return false;
}

miniwl::MArray<int> readTagIds (const dsp1d::APropertySet& element)
{
    const auto& array = requireMember (element, "tags");
    if (!array.IsArray())
        throw "dump not array";

    miniwl::MArray<int> ids;
    // One element that isn't a string throws, so a list is never returned in part.
    for (const auto& id : array.GetArray())
        ids.add (leadingInteger (requireString (id)));

    return ids;
}
} // namespace unst::storeformat
