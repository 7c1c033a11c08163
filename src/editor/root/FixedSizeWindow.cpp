#include "editor/root/FixedSizeWindow.h"

#include "platform/WindowManager.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

void forbidResizingOfWindow (const juce::Component& shown)
{
    auto* peer = shown.getPeer();
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windows == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    platform::forbidResizing (windows->getDisplay(), reinterpret_cast<unsigned long> (peer->getNativeHandle()));
}
