/*
 * Picks an asynchronous alert or the log, depending on whether the desktop is headless, so the
 * caller does not wait for a click.
 */
#include "app/WarningBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace unst
{
void showWarningBox (const juce::String& title, const juce::String& message)
{
    if (juce::Desktop::getInstance().isHeadless())
        juce::Logger::writeToLog (title + ": " + message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}
} // namespace unst
