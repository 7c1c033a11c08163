#pragma once

#include "gui/buttons/SwitchButton.h"

namespace agui
{
/** Makes switch buttons behave as radio buttons. It does not own them, and either side may be destroyed first. */
class SwitchButtonGroup : private SwitchButton::Listener
{
public:
    /** Called in the order of adding. A listener must outlive the group's last notification. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void selectionChanged (int /*index*/) {}
    };

    SwitchButtonGroup() = default;
    ~SwitchButtonGroup() override;

    /** The first button is switched on, without notification. */
    void addButton (SwitchButton* button);

    /** If it was selected, the first of the others becomes the selected one, without being switched on. */
    void removeButton (SwitchButton* button);

    void addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }

    /** An index or a button that is not in the group is ignored. */
    void select (int index, bool notify) { selectButton (buttons[index], notify); }
    void selectButton (SwitchButton* button, bool notify);
    int getSelectedIndex() const { return buttons.indexOf (selected); }

    /** Called on every change of the selection, notified or not. */
    std::function<void (int index)> onSelectionChanged;

private:
    void switched (SwitchButton& button) override;

    juce::Array<Listener*> listeners;
    juce::Array<SwitchButton*> buttons;
    SwitchButton* selected = nullptr;

    JUCE_DECLARE_NON_COPYABLE (SwitchButtonGroup)
};
} // namespace agui
