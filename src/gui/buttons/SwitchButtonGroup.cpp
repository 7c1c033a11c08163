/*
 * Listens to its buttons' switches to keep a single selection. A button switched on with
 * notification arrives in `switched`, and `selectButton` then switches the previous one off; the
 * message from that one is ignored, because it is now off.
 */
#include "gui/buttons/SwitchButtonGroup.h"

namespace agui
{
SwitchButtonGroup::~SwitchButtonGroup()
{
    while (!buttons.isEmpty())
        removeButton (buttons.getLast());
}

void SwitchButtonGroup::addButton (SwitchButton* button)
{
    if (button->group != nullptr && button->group != this)
        button->group->removeButton (button);

    buttons.addIfNotAlreadyThere (button);
    button->group = this;
    button->addListener (this);

    if (buttons.size() == 1)
    {
        // Without notification this does not reach `switched`, so `selected` has to be set by
        // hand.
        button->setToggleState (true, false);
        selected = button;
    }
}

void SwitchButtonGroup::removeButton (SwitchButton* button)
{
    if (!buttons.contains (button))
        return;

    button->group = nullptr;
    button->removeListener (this);
    buttons.removeFirstMatchingValue (button);

    if (selected == button)
        selected = buttons.getFirst();
}

void SwitchButtonGroup::selectButton (SwitchButton* button, bool notify)
{
    const auto index = buttons.indexOf (button);

    if (index < 0 || button == selected)
        return;

    if (selected != nullptr)
        selected->setToggleState (false, notify);

    // Set before the button is switched on: a notified change comes back through `switched`, and
    // must find the button already selected to stop there.
    selected = button;
    button->setToggleState (true, notify);
    callIfSet (onSelectionChanged, index);

    for (int i = 0; notify && i < listeners.size(); ++i)
        listeners[i]->selectionChanged (index);
}

void SwitchButtonGroup::switched (SwitchButton& button)
{
    if (button.getToggleState())
        selectButton (&button, true);
}
} // namespace agui
