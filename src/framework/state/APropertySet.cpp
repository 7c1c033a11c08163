#include "framework/state/APropertySet.h"

#include "core/Exception.h"
#include "core/files/SafeReplace.h"
#include "core/memory/ByteArray.h"
#include "core/numbers/NumberText.h"
#include "core/text/UntrustedText.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>

namespace dsp1d
{
namespace
{
using Value = APropertySet::Value;

// Copying, writing and freeing a value all recurse, so text from outside must not nest without end.
constexpr int maxNesting = 512;

// It only forwards to malloc, so all threads can share it.
rapidjson::CrtAllocator heap;

Value makeString (const juce::String& text)
{
    return { text.toRawUTF8(), static_cast<rapidjson::SizeType> (text.getNumBytesAsUTF8()), heap };
}

juce::String toText (const Value& string)
{
    return basekit::readUntrustedText (string.GetString());
}

bool nestsWithin (const rapidjson::Value& value, int levels)
{
    if (levels < 0)
        return false;

    if (value.IsArray())
        return std::all_of (value.Begin(), value.End(),
                            [=] (const auto& item) { return nestsWithin (item, levels - 1); });

    return !value.IsObject()
           || std::all_of (value.MemberBegin(), value.MemberEnd(),
                           [=] (const auto& member) { return nestsWithin (member.value, levels - 1); });
}
} // namespace

APropertySet::APropertySet() = default;
APropertySet::APropertySet (const Value& valueToCopy) : root (std::make_unique<Value> (valueToCopy, heap)) {}
APropertySet::APropertySet (const APropertySet& other) : APropertySet (other.getRoot()) {}
APropertySet::APropertySet (APropertySet&&) noexcept = default;
APropertySet::~APropertySet() = default;

APropertySet& APropertySet::operator= (APropertySet other) noexcept
{
    root.swap (other.root);
    return *this;
}

bool APropertySet::operator== (const APropertySet& other) const
{
    return getRoot().operator== (other.getRoot());
}

const Value& APropertySet::getRoot() const noexcept
{
    static const Value emptyObject (rapidjson::kObjectType);
    return root != nullptr ? *root : emptyObject;
}

void APropertySet::adopt (const juce::String& key, Value&& member)
{
    if (root == nullptr || !root->IsObject())
        root = std::make_unique<Value> (rapidjson::kObjectType);

    if (hasKey (key))
        (*root)[key.toRawUTF8()].Swap (member);
    else
        root->AddMember (makeString (key).Move(), member, heap);
}

void APropertySet::setValue (const juce::String& key, const Value& valueToCopy)
{
    adopt (key, Value (valueToCopy, heap));
}

void APropertySet::setString (const juce::String& key, const juce::String& text)
{
    adopt (key, makeString (text));
}

void APropertySet::setInt (const juce::String& key, int number)
{
    adopt (key, Value (number));
}

void APropertySet::setBool (const juce::String& key, bool flag)
{
    adopt (key, Value (flag));
}

void APropertySet::setDouble (const juce::String& key, double number)
{
    setString (key, miniwl::doubleToShortestString (number));
}

void APropertySet::setIntArray (const juce::String& key, std::span<const int> numbers)
{
    Value array (rapidjson::kArrayType);

    for (const int number : numbers)
        array.PushBack (makeString (juce::String (number)).Move(), heap);

    adopt (key, std::move (array));
}

void APropertySet::setPropertySet (const juce::String& key, APropertySet set)
{
    adopt (key, set.root != nullptr ? std::move (*set.root) : Value (rapidjson::kObjectType));
}

void APropertySet::setPropertySetArray (const juce::String& key, std::span<const APropertySet> sets)
{
    Value array (rapidjson::kArrayType);

    for (const auto& set : sets)
        array.PushBack (Value (set.getRoot(), heap).Move(), heap);

    adopt (key, std::move (array));
}

juce::StringArray APropertySet::getKeys() const
{
    juce::StringArray keys;

    if (getRoot().IsObject())
        for (const auto& member : getRoot().GetObject())
            keys.add (toText (member.name));

    return keys;
}

const Value* APropertySet::get (const juce::String& key) const
{
    if (!getRoot().IsObject())
        return nullptr;

    const auto found = getRoot().FindMember (key.toRawUTF8());
    return found != getRoot().MemberEnd() ? &found->value : nullptr;
}

std::optional<juce::String> APropertySet::getString (const juce::String& key) const
{
    const auto* member = get (key);
    return member != nullptr && member->IsString() ? std::optional (toText (*member)) : std::nullopt;
}

std::optional<int> APropertySet::getInt (const juce::String& key) const
{
    const auto* member = get (key);
    return member != nullptr && member->IsInt() ? std::optional (member->GetInt()) : std::nullopt;
}

std::optional<bool> APropertySet::getBool (const juce::String& key) const
{
    const auto* member = get (key);
    return member != nullptr && member->IsBool() ? std::optional (member->GetBool()) : std::nullopt;
}

std::optional<APropertySet> APropertySet::getPropertySet (const juce::String& key) const
{
    const auto* member = get (key);
    return member != nullptr && member->IsObject() ? std::optional (APropertySet (*member)) : std::nullopt;
}

miniwl::MArray<APropertySet> APropertySet::getPropertySetArray (const juce::String& key) const
{
    const auto* member = get (key);

    if (member == nullptr)
        throw "has no key";

    if (!member->IsArray())
        throw "dump not array";

    miniwl::MArray<APropertySet> sets;

    for (const auto& element : member->GetArray())
        sets.add (APropertySet (element));

    return sets;
}

juce::String APropertySet::toString() const
{
    rapidjson::StringBuffer json;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer (json);
    getRoot().Accept (writer);
    return juce::String::fromUTF8 (json.GetString(), static_cast<int> (json.GetSize()));
}

APropertySet APropertySet::fromString (const juce::String& json)
{
    // Neither this parser nor the document's pool recurses.
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag> (json.toRawUTF8());

    if (document.HasParseError() || !nestsWithin (document, maxNesting))
        throw "dump manager build failed from string";

    APropertySet set;
    set.root = std::make_unique<Value> (document, heap);
    return set;
}

APropertySet APropertySet::loadFromFile (const juce::File& file)
{
    const auto text = miniwl::ByteArray::readRegularText (file);

    if (!text.has_value())
        throw miniwl::malformedData;

    return fromString (*text);
}

void APropertySet::saveToFile (const juce::File& file) const
{
    std::string text;

    // JSON has line ends only between its tokens.
    for (const char byte : toString().toStdString())
        text.append (byte == '\n' ? "\r" : "").push_back (byte);

    if (!miniwl::createFolder (file.getParentDirectory())
        || miniwl::replaceFileSafely (file, text.data(), text.size()).failed())
        throw miniwl::malformedData;
}
} // namespace dsp1d
