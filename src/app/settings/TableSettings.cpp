/*
 * Holds a section's values in a vector parallel to its table, so that a key is the index into
 * both. Each value starts as its row's default and keeps that type for life, since `store`,
 * through which later writes pass, refuses another. Reading converts JSON members to the type
 * already held, and writing looks at the row again to tell colours from ints. `readsWhole` runs
 * the same conversion without storing, to tell in advance whether a read would lose something.
 */
#include "app/settings/TableSettings.h"

#include "app/Json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace unst
{
namespace
{
using Value = TableSettings::Value;

Value defaultOf (const KeyInfo& info)
{
    const auto toValue = []<typename T> (T value) -> Value
    {
        // A colour above 0x7FFFFFFF wraps to a negative int: 0xFFFF8300 is held as -32000, and the
        // cast back to unsigned restores it.
        if constexpr (std::is_same_v<T, KeyInfo::Argb>)
            return static_cast<int> (value);
        else
            return value;
    };

    return std::visit (toValue, info.defaultValue);
}

/** Reads a member as the type of `current`. */
std::optional<Value> fromJson (const rapidjson::Value& member, const Value& current)
{
    // A bool key takes a member of any type, and everything but `true` reads as false. That is why
    // `isReadAsItStands` checks the type again.
    if (std::holds_alternative<bool> (current))
        return member.IsTrue();

    // Colours are written unsigned, so only the low 32 bits count.
    if (std::holds_alternative<int> (current) && member.IsInt64())
        return static_cast<int> (member.GetInt64());

    // The range is checked as a double, before the cast: 1e39 does not fit a float, so the key
    // keeps its value.
    if (std::holds_alternative<float> (current) && member.IsNumber()
        && std::abs (member.GetDouble()) <= std::numeric_limits<float>::max())
        return static_cast<float> (member.GetDouble());

    if (std::holds_alternative<juce::String> (current) && member.IsString())
        return json::toText (member);

    // An int key given 2.0 ends here, as rapidjson does not count a double as an Int64.
    return std::nullopt;
}

/** Whether the member is what `fromJson` reads, without a conversion. */
bool isReadAsItStands (const rapidjson::Value& member, const Value& current)
{
    return fromJson (member, current) && (!std::holds_alternative<bool> (current) || member.IsBool());
}

rapidjson::Value toJson (const Value& value, const KeyInfo& info, SettingsBase::JsonAllocator& allocator)
{
    if (const auto* flag = std::get_if<bool> (&value))
        return rapidjson::Value (*flag);

    if (const auto* text = std::get_if<juce::String> (&value))
        return rapidjson::Value (text->toRawUTF8(), allocator);

    // The writer would stop at a number that is not finite, and leave half a file.
    if (const auto* number = std::get_if<float> (&value))
        return rapidjson::Value (double { std::isfinite (*number) ? *number : std::get<float> (info.defaultValue) });

    // Both kinds hold an int here, and only the row tells them apart. The colour held as -32000 is
    // written as 4294935296.
    if (std::holds_alternative<KeyInfo::Argb> (info.defaultValue))
        return rapidjson::Value (static_cast<std::uint32_t> (std::get<int> (value)));

    return rapidjson::Value (std::get<int> (value));
}
} // namespace

TableSettings::TableSettings (std::span<const KeyInfo> keyTable) : table (keyTable)
{
    for (const auto& info : table)
        values.push_back (defaultOf (info));
}

template <typename T>
T TableSettings::getOr (int key, T fallback) const
{
    const auto* value = hasKey (key) ? std::get_if<T> (&values[key]) : nullptr;
    return value != nullptr ? *value : fallback;
}

bool TableSettings::getBool (int key) const
{
    return getOr (key, false);
}

int TableSettings::getInt (int key) const
{
    // Through `getColour` this -1 comes out as 0xFFFFFFFF, opaque white.
    return getOr (key, -1);
}

float TableSettings::getFloat (int key) const
{
    return getOr (key, std::numeric_limits<float>::quiet_NaN());
}

juce::String TableSettings::getString (int key) const
{
    return getOr (key, juce::String());
}

bool TableSettings::isDefault (int key) const
{
    return !hasKey (key) || values[key] == defaultOf (table[key]);
}

bool TableSettings::isThemeKeyOf (std::span<const KeyInfo> keyTable, int key) noexcept
{
    return key >= 0 && key < std::ssize (keyTable) && keyTable[key].group == KeyInfo::Group::theme;
}

bool TableSettings::store (int key, const Value& value)
{
    if (!hasKey (key) || values[key].index() != value.index() || values[key] == value)
        return false;

    values[key] = value;
    return true;
}

bool TableSettings::resetKey (int key)
{
    return hasKey (key) && store (key, defaultOf (table[key]));
}

void TableSettings::resetAll (bool notify)
{
    // Listeners run between the resets, so while one is called the later keys may still hold their
    // old values.
    for (const auto& info : table)
        if (resetKey (info.key) && notify)
            notifyKey (info.key);

    tellOwner();
}

void TableSettings::readFromJson (const rapidjson::Value& object, bool notify)
{
    for (const auto& info : table)
    {
        const auto value =
            json::hasMember (object, info.jsonName) ? fromJson (object[info.jsonName], values[info.key]) : std::nullopt;
        if (value && store (info.key, *value) && notify)
            notifyKey (info.key);
    }
}

bool TableSettings::readsWhole (const rapidjson::Value& object,
                                std::initializer_list<std::string_view> otherMembers) const
{
    if (!object.IsObject())
        return false;

    std::set<std::string_view> names;
    for (const auto& member : object.GetObject())
    {
        const std::string_view name (member.name.GetString(), member.name.GetStringLength());
        const auto info =
            std::ranges::find (table, name, [] (const KeyInfo& row) { return std::string_view (row.jsonName); });

        // A read looks a member up by name and takes just one, so a repeated name would lose the
        // other.
        if (!names.insert (name).second)
            return false;
        if (info != table.end() ? !isReadAsItStands (member.value, values[info->key])
                                : std::ranges::find (otherMembers, name) == otherMembers.end())
            return false;
    }

    return true;
}

void TableSettings::writeToJson (rapidjson::Value& object, JsonAllocator& allocator, bool themeOnly) const
{
    // Names are referenced and not copied, unlike text values, so the table's strings must outlive
    // the object.
    for (const auto& info : table)
        if (!themeOnly || info.group == KeyInfo::Group::theme)
            object.AddMember (rapidjson::StringRef (info.jsonName), toJson (values[info.key], info, allocator),
                              allocator);
}
} // namespace unst
