// JUCE's connection to the display comes with its X declarations, which it gives only to the first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/root/FixedSizeWindow.h"

#include "platform/WindowManager.h"

#include <cmath>

namespace
{
/** Calls the window manager's function with the connection and the window that JUCE holds, under its lock. */
template <typename Result>
Result askWindowManager (const juce::Component& shown, Result (*ask) (void* connection, unsigned long window))
{
    auto* peer = shown.getPeer();
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();

    if (peer == nullptr || windows == nullptr)
        return Result();

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return ask (windows->getDisplay(), reinterpret_cast<unsigned long> (peer->getNativeHandle()));
}
} // namespace

void forbidResizingOfWindow (const juce::Component& shown)
{
    askWindowManager (shown, platform::forbidResizing);
}

bool leaveFullScreenOfWindow (const juce::Component& shown)
{
    return askWindowManager (shown, platform::leaveFullScreen);
}

juce::Rectangle<int> workAreaOf (const juce::Displays::Display& display)
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windows == nullptr)
        return display.userArea;

    const auto area = [windows]
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        return platform::workArea (windows->getDisplay());
    }();

    // A display's scale holds the program's own.
    const auto physical = juce::Rectangle<int> (area.x, area.y, area.width, area.height).toFloat();
    const auto logical = (physical - display.topLeftPhysical.toFloat()) / float (display.scale)
                         + display.totalArea.getTopLeft().toFloat();
    const auto whole = juce::Rectangle<int>::leftTopRightBottom (
        int (std::ceil (logical.getX())), int (std::ceil (logical.getY())), int (std::floor (logical.getRight())),
        int (std::floor (logical.getBottom())));
    const auto inside = display.userArea.getIntersection (whole);
    return inside.isEmpty() ? display.userArea : inside;
}
