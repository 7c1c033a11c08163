#pragma once

#include <juce_core/juce_core.h>

namespace unst
{
/** Shows a message box with a warning icon and an "OK" button, and returns at once. Where there is no display, the
    warning is logged. Message thread. */
void showWarningBox (const juce::String& title, const juce::String& message);
} // namespace unst
