#pragma once

#include "eqmodel/eq/DefaultTypes.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

namespace equi
{
/** The values of the EQ settings at one moment. */
class SettingsCopy
{
public:
    SettingsCopy() = default;

    explicit SettingsCopy (const Settings& settings)
        : hintTypes (settings, DefaultTypes::Gesture::hint), dragTypes (settings, DefaultTypes::Gesture::curveDrag)
    {
        for (int key = 0; key < Settings::numKeys; ++key)
            values[std::size_t (key)] = { settings.getInt (key), settings.getFloat (key), settings.getBool (key) };
    }

    int integer (int key) const { return at (key).integer; }
    float number (int key) const { return at (key).number; }
    bool isOn (int key) const { return at (key).isOn; }
    juce::Colour colour (int key) const { return juce::Colour (juce::uint32 (integer (key))); }

    DefaultTypes hintTypes, dragTypes;

private:
    struct Value
    {
        int integer;
        float number;
        bool isOn;
    };

    const Value& at (int key) const { return values.at (std::size_t (key)); }

    std::array<Value, Settings::numKeys> values {};
};

/** What the picture shows of the mouse. In the panel's pixels. */
struct PointerState
{
    std::optional<juce::Point<int>> position; ///< Empty while it is not over the panel.
    std::optional<juce::Rectangle<float>> selectionRectangle;
    bool holdsBand = false, curveHoverEnabled = true;

    bool operator== (const PointerState&) const = default;
};

/** All that a frame needs and that belongs to the message thread. The render thread paints from a copy. */
struct PanelScene
{
    SettingsCopy settings;
    PointerState pointer;
};
} // namespace equi
