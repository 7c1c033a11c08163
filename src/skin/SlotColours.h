#pragma once

#include "app/settings/SettingsImpl.h"

#include <juce_graphics/juce_graphics.h>

/** The settings key of a slot's colour, for slots 0 to 7. */
constexpr int cabIrStrokeColourKey (int slot) noexcept
{
    return mvl::SettingsImpl::cab0IrStrokeColour + slot;
}

/** The colour that the user's theme gives a slot. */
inline juce::Colour cabIrStrokeColour (const mvl::SettingsImpl& settings, int slot)
{
    return juce::Colour (settings.getColour (cabIrStrokeColourKey (slot)));
}
