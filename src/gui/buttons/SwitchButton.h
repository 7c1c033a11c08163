#pragma once

#include "gui/buttons/Button.h"
#include "gui/values/ValueBinding.h"

#include <array>
#include <optional>

namespace agui
{
class SwitchButtonGroup;

/** A button that a click switches on and off. In a group, a click only switches it on. */
class SwitchButton : public Button, public ValueSender<bool>, public ValueRequest<bool>
{
public:
    /** Called in the order of adding. A listener must be removed, or outlive the button. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void switched (SwitchButton& button) = 0;
    };

    ~SwitchButton() override;

    /** With `notify`, a change goes to the value binding as one gesture, and then to the listeners. */
    void setToggleState (bool on, bool notify);
    bool getToggleState() const noexcept { return switchedOn; }

    void addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    void setStateITags (ITagPtr onNormal, ITagPtr onOver, ITagPtr onDown, ITagPtr offNormal, ITagPtr offOver,
                        ITagPtr offDown);
    void setStateColours (juce::Colour onNormal, juce::Colour onOver, juce::Colour onDown, juce::Colour offNormal,
                          juce::Colour offOver, juce::Colour offDown);
    void setStateColours (juce::Colour on, juce::Colour onDown, juce::Colour off, juce::Colour offDown)
    {
        setStateColours (on, on, onDown, off, off, offDown);
    }

    /** Makes the caption's colour follow the switch. The colours are taken only when this is first enabled. */
    void setToggleColours (bool enabled, juce::Colour on, juce::Colour off);

    /** The caption while on. The button's text remains the caption while off. */
    void setOnText (const juce::String& caption);

    /** Called last on every change, notified or not. */
    std::function<void()> onSwitchChange;

protected:
    void clicked() override;

    /** The layer for the switch state and these flags; may be null. The selected button of a group stays normal. */
    const ITagPtr& getStateLayer (bool isOver, bool isDown) const noexcept;

private:
    friend class SwitchButtonGroup;

    struct ToggleColours
    {
        juce::Colour on, off;
    };

    void updateCaption();
    void notifyListeners();

    std::array<ITagPtr, 3> onLayers, offLayers; // by mouse state
    bool switchedOn = false;
    juce::Array<Listener*> listeners;
    std::optional<ToggleColours> toggleColours;
    std::optional<juce::String> onText;
    SwitchButtonGroup* group = nullptr;
};
} // namespace agui
