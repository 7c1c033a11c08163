#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace agui
{
/** The scale at which a window of its own matches a component, relative to the global scale; 1 for none. */
inline float scaleToMatch (const juce::Component* component)
{
    return component != nullptr ? juce::Component::getApproximateScaleFactorForComponent (component) : 1.0f;
}

/** What `getDesktopScaleFactor` answers for a window of that relative scale. */
inline float desktopScale (float relativeScale)
{
    return relativeScale * juce::Desktop::getInstance().getGlobalScaleFactor();
}
} // namespace agui
