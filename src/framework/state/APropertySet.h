#pragma once

#include "core/memory/MArray.h"

#include <juce_core/juce_core.h>
#include <rapidjson/fwd.h>

#include <memory>
#include <optional>
#include <span>

namespace dsp1d
{
/** A JSON object for settings and editor state. Members keep the order in which they were first set.

    A set owns its memory, so it may be handed to another thread; one thread uses it at a time. Parsed text may hold any
    JSON value: a set that is not an object has no keys, and becomes an object when one is set.
*/
class APropertySet
{
public:
    /** Include <rapidjson/document.h> to look inside one. */
    using Value = rapidjson::GenericValue<rapidjson::UTF8<char>, rapidjson::CrtAllocator>;

    APropertySet();
    explicit APropertySet (const Value& valueToCopy);
    APropertySet (const APropertySet&);
    APropertySet (APropertySet&&) noexcept;
    APropertySet& operator= (APropertySet) noexcept;
    ~APropertySet();

    /** The order of the members does not count. */
    bool operator== (const APropertySet&) const;

    void setValue (const juce::String& key, const Value& valueToCopy);
    void setString (const juce::String& key, const juce::String& text);
    void setInt (const juce::String& key, int number);
    void setBool (const juce::String& key, bool flag);

    /** Stores a JSON string: the shortest text that reads back as the same number. */
    void setDouble (const juce::String& key, double number);

    /** Stores an array of JSON strings. */
    void setIntArray (const juce::String& key, std::span<const int> numbers);

    void setPropertySet (const juce::String& key, APropertySet set);
    void setPropertySetArray (const juce::String& key, std::span<const APropertySet> sets);

    bool hasKey (const juce::String& key) const { return get (key) != nullptr; }
    juce::StringArray getKeys() const;

    /** Null if there is no such member. Valid until the set changes. */
    const Value* get (const juce::String& key) const;

    /** Each is empty if the member is missing or of another JSON type. */
    std::optional<juce::String> getString (const juce::String& key) const;
    std::optional<int> getInt (const juce::String& key) const;
    std::optional<bool> getBool (const juce::String& key) const;
    std::optional<APropertySet> getPropertySet (const juce::String& key) const;

    /** Throws the C string "has no key" or "dump not array". */
    miniwl::MArray<APropertySet> getPropertySetArray (const juce::String& key) const;

    /** Indented by four spaces, with "\n" line ends. */
    juce::String toString() const;

    /** Throws the C string "dump manager build failed from string". */
    static APropertySet fromString (const juce::String& json);

    /** Throws the integer 3 if there is no such file, or it is no regular file, and what `fromString` throws. */
    static APropertySet loadFromFile (const juce::File&);

    /** Writes "\r\n" line ends and creates the folder. On failure it throws the integer 3, and the old file stays. */
    void saveToFile (const juce::File&) const;

private:
    const Value& getRoot() const noexcept;
    void adopt (const juce::String& key, Value&& member);

    /** Null stands for the empty object. */
    std::unique_ptr<Value> root;
};
} // namespace dsp1d
