#pragma once

#include "eqeditor/plot/SettingsSnapshot.h"
#include "eqmodel/eq/DefaultTypes.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace equi
{
/** The values of the EQ settings at one moment. */
struct SettingsCopy : SettingsSnapshot<Settings::numKeys>
{
    SettingsCopy() = default;

    explicit SettingsCopy (const Settings& settings)
        : SettingsSnapshot (settings),
          hintTypes (settings, DefaultTypes::Gesture::hint),
          dragTypes (settings, DefaultTypes::Gesture::curveDrag)
    {}

    DefaultTypes hintTypes, dragTypes;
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
