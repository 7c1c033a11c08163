// JUCE's connection to the display comes with its X declarations, which it gives only to the first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/windows/OwnerStacking.h"

#include "platform/WindowManager.h"

namespace agui
{
juce::Component* windowInFront()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    auto* front = modal != nullptr ? modal : juce::TopLevelWindow::getActiveTopLevelWindow();
    // The modal component can be nested, as a call-out with a parent is, so the window around it
    // is returned.
    return front != nullptr ? front->getTopLevelComponent() : nullptr;
}

void keepAboveOwner (juce::Component& window, const juce::Component* owner)
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    const auto* windowPeer = window.getPeer();
    // Only a component on the desktop has a peer of its own, so a nested owner is traced to its
    // top-level window first.
    const auto* ownerPeer = owner != nullptr ? owner->getTopLevelComponent()->getPeer() : nullptr;

    if (windows == nullptr || windowPeer == nullptr || ownerPeer == nullptr)
        return;

    const auto handle = [] (const juce::ComponentPeer& peer)
    { return reinterpret_cast<unsigned long> (peer.getNativeHandle()); };

    // The display connection is shared with JUCE's own X calls, so the lock has to be held until
    // the request has been made.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    platform::keepAbove (windows->getDisplay(), handle (*windowPeer), handle (*ownerPeer));
}
} // namespace agui
