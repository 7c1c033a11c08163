/*
 * Moves a panel between its parent and a desktop window of its own. Maximising remembers the
 * parent and the bounds before the panel leaves, and going back uses both to restore its place.
 * The maximised flag is shared state: the desktop scale and the window style depend on it.
 */
#include "gui/components/MainPanel.h"

#include "gui/windows/PaintedAsShown.h"

#include <utility>

namespace agui
{
MainPanel::MainPanel (const juce::String& name) : juce::TopLevelWindow (name, false)
{
    setWantsKeyboardFocus (true);
}

void MainPanel::setMaximised (bool shouldBeMaximised)
{
    // The flag changes before the move, because addToDesktop needs the style and scale that follow
    // from it.
    if (std::exchange (maximised, shouldBeMaximised) == shouldBeMaximised)
        return;

    if (maximised)
        coverDisplay();
    else
        returnToParent();
}

void MainPanel::coverDisplay()
{
    rememberedParent = getParentComponent();
    rememberedBounds = getBounds();

    if (rememberedParent == nullptr)
        return;

    const auto* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect (getTopLevelComponent()->getScreenBounds());

    if (display == nullptr)
        return;

    // The desktop scale enlarges these bounds again: with a scaleFactor of 2, a display 1920 wide
    // needs a panel 960 wide.
    const auto area = (display->totalArea.toFloat() / scaleFactor).getSmallestIntegerContainer();

    // Onto the desktop only at its place, as a dialog goes: see DialogWindow.
    setVisible (false);
    setAlwaysOnTop (true); // above the editor's own window
    rememberedParent->removeChildComponent (this);
    setBounds (area);
    addToDesktop (getDesktopWindowStyleFlags());

    // Again, because going onto the desktop rounds a scaled position.
    setBounds (area);
    setVisible (true);
    paintAsShown (*this);
}

void MainPanel::returnToParent()
{
    // Also null once the parent has been destroyed, since this is a SafePointer; the panel then
    // stays where it is.
    if (rememberedParent == nullptr)
        return;

    setVisible (false);
    scaleFactor = 1.0f;
    rememberedParent->addChildComponent (this);
    setAlwaysOnTop (false);
    setBounds (rememberedBounds);
    setVisible (true);
}

float MainPanel::getDesktopScaleFactor() const
{
    return juce::Desktop::getInstance().getGlobalScaleFactor() * (maximised ? scaleFactor : 1.0f);
}

int MainPanel::getDesktopWindowStyleFlags() const
{
    return maximised ? 0 : juce::TopLevelWindow::getDesktopWindowStyleFlags();
}

bool MainPanel::keyPressed (const juce::KeyPress& key)
{
    if (!maximised || !key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    setMaximised (false);
    return true;
}
} // namespace agui
