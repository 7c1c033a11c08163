#pragma once

#include "app/settings/SettingsBase.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace equi
{
/** The values of a section of the settings at one moment, for the render thread to paint from. */
template <int numKeys>
class SettingsSnapshot
{
public:
    SettingsSnapshot() = default;

    explicit SettingsSnapshot (const unst::SettingsBase& settings)
    {
        for (int key = 0; key < numKeys; ++key)
            values[std::size_t (key)] = { settings.getInt (key), settings.getFloat (key), settings.getBool (key) };
    }

    int integer (int key) const { return at (key).integer; }
    float number (int key) const { return at (key).number; }
    bool isOn (int key) const { return at (key).isOn; }
    juce::Colour colour (int key) const { return juce::Colour (juce::uint32 (integer (key))); }

private:
    struct Value
    {
        int integer;
        float number;
        bool isOn;
    };

    const Value& at (int key) const { return values.at (std::size_t (key)); }

    std::array<Value, numKeys> values {};
};
} // namespace equi
