#pragma once

#include "app/settings/SettingsBase.h"

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace unst
{
/** How the settings store a modifier key. */
enum ModifierKeyCode : int
{
    noModifierKey = 0,
    shiftKey = 1,
    ctrlKey = 2,
    altKey = 4
};

/** How the settings store what a double click on a knob does. */
enum KnobDoubleClickAction : int
{
    doubleClickResets = 0,
    doubleClickOpensInput = 1
};

/** One row of a section's table. */
struct KeyInfo
{
    /** A colour, as opposed to an int. */
    enum class Argb : std::uint32_t
    {};

    enum class Group
    {
        general,
        theme
    };

    int key;
    const char* jsonName;

    /** It also gives the key its type. */
    std::variant<int, Argb, float, bool, const char*> defaultValue;
    Group group = Group::general;
};

/** Whether each row stands at the index of its key. */
constexpr bool isInKeyOrder (std::span<const KeyInfo> table) noexcept
{
    int index = 0;
    for (const auto& row : table)
        if (row.key != index++)
            return false;

    return true;
}

/** A section whose keys are described by a table. */
class TableSettings : public SettingsBase
{
public:
    bool getBool (int key) const override;
    int getInt (int key) const override;
    std::uint32_t getColour (int key) const override { return static_cast<std::uint32_t> (getInt (key)); }
    float getFloat (int key) const override;
    bool isDefault (int key) const override;

    void resetAll (bool notify) override;
    void readFromJson (const rapidjson::Value& object, bool notify) override;
    void writeToJson (rapidjson::Value& object, JsonAllocator& allocator, bool themeOnly) const override;

    bool setFloat (int key, float value) override { return store (key, value); }
    bool setInt (int key, int value) override { return store (key, value); }
    bool setColour (int key, std::uint32_t argb) override { return store (key, static_cast<int> (argb)); }
    bool setBool (int key, bool value) override { return store (key, value); }
    bool resetKey (int key) override;

    /** Whether reading the object would take every member it holds: each names a key once, in that key's type, or is
        one of `otherMembers`. */
    bool readsWhole (const rapidjson::Value& object, std::initializer_list<std::string_view> otherMembers = {}) const;

    /** A stored value. Colours are ints. */
    using Value = std::variant<int, float, bool, juce::String>;

protected:
    /** The table must be in key order and outlive the section. */
    explicit TableSettings (std::span<const KeyInfo> keyTable);

    static bool isThemeKeyOf (std::span<const KeyInfo> keyTable, int key) noexcept;

    juce::String getString (int key) const;

    /** False if the key is of another type or already has this value. */
    bool store (int key, const Value& value);

private:
    bool hasKey (int key) const noexcept { return key >= 0 && key < std::ssize (table); }

    template <typename T>
    T getOr (int key, T fallback) const;

    std::span<const KeyInfo> table;
    std::vector<Value> values;
};
} // namespace unst
