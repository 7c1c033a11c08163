/*
 * Puts a borrowed component in a modal window sized to it, either inside a parent or on the
 * desktop. Launching makes it visible, enters the modal state and starts a repeating check that
 * closes it once the application leaves the foreground. Outside clicks, Escape, a posted command
 * and the loss of its child also lead to dismissal, which ends the modal state and lets the
 * manager delete the window.
 */
#include "gui/windows/CallOutWindow.h"

#include "gui/windows/PopUpWindow.h"
#include "gui/windows/WindowScale.h"

namespace agui
{
// A desktop position is divided by the scale, so (300, 150) at 1.5 is stored as (200, 100);
// scaleFactor must therefore stay declared before position.
CallOutWindow::CallOutWindow (juce::Component& contentToShow, juce::Point<int> topLeft, juce::Component* parent,
                              const juce::Component* scaleSource)
    : content (&contentToShow),
      scaleFactor (scaleToMatch (parent != nullptr ? parent : scaleSource)),
      position (parent != nullptr ? topLeft : (topLeft.toFloat() / scaleFactor).roundToInt())
{
    addAndMakeVisible (contentToShow);
    fitToContent();

    foregroundCheck.onTick = [this] (TimerFun&)
    {
        if (!juce::Process::isForegroundProcess())
            dismissAsync();
    };

    if (parent != nullptr)
    {
        parent->addChildComponent (this);
        return;
    }

    setAlwaysOnTop (true);
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    fitToContent();

    bringToFront.onTick = [this] (TimerFun&) { toFront (true); };
    bringToFront.stopAfterTick = true;
    bringToFront.start();
}

CallOutWindow::WeakPtr CallOutWindow::launchWeak (juce::Component& content, juce::Point<int> topLeft,
                                                  juce::Component* parent, const juce::Component* scaleSource,
                                                  bool deferredDismiss)
{
    const WeakPtr callOut (new CallOutWindow (content, topLeft, parent, scaleSource));
    callOut->setDeferredDismiss (deferredDismiss);
    callOut->launch();
    return callOut;
}

void CallOutWindow::launch()
{
    setVisible (true);

    // The manager deletes its callback, and that is this window.
    enterModalState (true, this, false);
    foregroundCheck.start();
}

void CallOutWindow::dismiss()
{
    exitModalState (0);
    setVisible (false);
}

void CallOutWindow::fitToContent()
{
    if (content != nullptr)
        setBounds (content->getLocalBounds() + position);
}

void CallOutWindow::resized()
{
    if (content != nullptr)
        content->setTopLeftPosition (0, 0);
}

// Destroying the content removes it from its parent, so an empty child list means there is nothing
// left to show.
void CallOutWindow::childrenChanged()
{
    if (getNumChildComponents() == 0)
        dismissAsync();
}

void CallOutWindow::handleCommandMessage (int commandId)
{
    if (commandId == dismissCommand)
        dismiss();
}

void CallOutWindow::inputAttemptWhenModal()
{
    // Posting the dismissal keeps the call-out modal while the current click is handled, which is
    // what blocks that click from its target.
    if (!dismissIsDeferred)
        dismiss();
    else if (juce::Time::getMillisecondCounter() - creationTimeMs > deferredDismissMs)
        dismissAsync();
}

bool CallOutWindow::keyPressed (const juce::KeyPress& key)
{
    if (!key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    // Escape follows the same path as an outside click, so a deferred call-out ignores it too
    // during its first 200 ms.
    inputAttemptWhenModal();
    return true;
}

bool CallOutWindow::canModalEventBeSentToComponent (const juce::Component* target)
{
    return PopUpWindow::isPartOfPopUp (target);
}

float CallOutWindow::getDesktopScaleFactor() const
{
    return desktopScale (scaleFactor);
}
} // namespace agui
