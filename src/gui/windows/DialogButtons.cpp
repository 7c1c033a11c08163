/*
 * Owns a dialog's buttons, pairs each with a result, and closes the enclosing dialog with that
 * result on a click. The body must outlive this row, and must forward its resizes and key presses.
 */
#include "gui/windows/DialogButtons.h"

#include "gui/windows/DialogWindow.h"

namespace agui
{
Button_V2* DialogButtons::add (std::unique_ptr<Button_V2> button, int result)
{
    button->addListener (this);
    body.addAndMakeVisible (*button);
    entries.push_back ({ std::move (button), result });
    layOut();
    return entries.back().button.get();
}

void DialogButtons::layOut()
{
    // Placement runs from the last added button leftwards: in a 380 pixel wide body, 50 pixel
    // buttons start at x 310, then 250.
    constexpr int rightMargin = 20, centreAboveBottom = 32, gap = 10;
    auto right = body.getWidth() - rightMargin;

    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    {
        auto& button = *entry->button;
        button.setTopRightPosition (right, body.getHeight() - centreAboveBottom - button.getHeight() / 2);
        right = button.getX() - gap;
    }
}

bool DialogButtons::keyPressed (const juce::KeyPress& key)
{
    if (!key.isKeyCode (juce::KeyPress::spaceKey) && !key.isKeyCode (juce::KeyPress::returnKey))
        return false;

    DialogWindow::closeEnclosingDialog (&body, DialogWindow::resultOk);
    return true;
}

void DialogButtons::buttonClicked (Button_V2& button)
{
    for (const auto& entry : entries)
        if (entry.button.get() == &button)
            return DialogWindow::closeEnclosingDialog (&body, entry.result);
}
} // namespace agui
