#include "gui/windows/PopUpWindow.h"

#include "gui/components/Callbacks.h"
#include "gui/windows/WindowScale.h"

namespace agui
{
void PopUpWindow::DesktopListener::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent != &window)
        window.mouseDown (event);
}

void PopUpWindow::DesktopListener::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent != &window)
        window.mouseUp (event);
}

PopUpWindow::PopUpWindow()
{
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);

    listenerArm.onTick = [this] (TimerFun&) { juce::Desktop::getInstance().addGlobalMouseListener (&desktopListener); };
    foregroundCheck.onTick = [this] (TimerFun&)
    {
        if (!juce::Process::isForegroundProcess())
            dismiss();
    };
}

PopUpWindow::~PopUpWindow()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&desktopListener);
    exitModalState (0);
}

void PopUpWindow::show (const juce::Component* scaleSource)
{
    if (isVisible())
        return;

    scaleFactor = scaleToMatch (scaleSource);
    previouslyFocused = getCurrentlyFocusedComponent();

    // Only a temporary window is safe from being placed by the window manager.
    addToDesktop (juce::ComponentPeer::windowIsSemiTransparent | juce::ComponentPeer::windowIsTemporary);
    enterModalState (true);

    // Listening starts a moment later, so that the press that opened the window cannot close it.
    listenerArm.stopAfterTick = true;
    listenerArm.start();
    foregroundCheck.start();
}

void PopUpWindow::showAt (juce::Point<int> topLeft, const juce::Component* scaleSource)
{
    // Once so that it does not flash up elsewhere, and again because going onto the desktop rounds the position.
    setTopLeftPosition (topLeft);
    show (scaleSource);
    setTopLeftPosition (topLeft);
}

void PopUpWindow::dismiss()
{
    if (!isVisible())
        return;

    listenerArm.stop();
    foregroundCheck.stop();
    juce::Desktop::getInstance().removeGlobalMouseListener (&desktopListener);

    runWhileAlive (
        *this, [this] { returnKeyboardFocus(); }, [this] { setVisible (false); }, [this] { removeFromDesktop(); });
}

void PopUpWindow::returnKeyboardFocus()
{
    // X11 gives the focus of a vanished temporary window to nobody, which would count as losing the foreground.
    if (!hasKeyboardFocus (true))
        return;

    const auto target = previouslyFocused;
    exitModalState (0);

    if (target != nullptr && target->isShowing() && !target->isCurrentlyBlockedByAnotherModalComponent())
        target->grabKeyboardFocus();
}

bool PopUpWindow::isOutsideClick (const juce::MouseEvent& event) const
{
    const auto position = event.getScreenPosition();
    const bool isOnOwner = owner != nullptr && owner->getScreenBounds().contains (position);
    return !getScreenBounds().contains (position) && !isCurrentlyBlockedByAnotherModalComponent() && !isOnOwner;
}

bool PopUpWindow::isPartOfPopUp (const juce::Component* component)
{
    return component != nullptr && dynamic_cast<const PopUpWindow*> (component->getTopLevelComponent()) != nullptr;
}

void PopUpWindow::mouseDown (const juce::MouseEvent& event)
{
    if (isOutsideClick (event))
        dismiss();
}

bool PopUpWindow::keyPressed (const juce::KeyPress& key)
{
    if (!key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    dismiss();
    return true;
}

float PopUpWindow::getDesktopScaleFactor() const
{
    return desktopScale (scaleFactor);
}
} // namespace agui
