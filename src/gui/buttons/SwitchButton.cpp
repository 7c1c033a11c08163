/*
 * Keeps an on/off state and passes each change on in a fixed order: caption, then, if notified,
 * value binding and listeners, and last `onSwitchChange`. Clicks and the group both go through
 * `setToggleState`, which drops a request for the state the button is already in. Subclasses that
 * paint ask `getStateLayer` for the layer that fits the switch and the mouse.
 */
#include "gui/buttons/SwitchButton.h"

#include "gui/buttons/SwitchButtonGroup.h"
#include "gui/layers/ColorITag.h"

namespace agui
{
SwitchButton::~SwitchButton()
{
    // The group holds a plain pointer to this button, which would dangle if it stayed there.
    if (group != nullptr)
        group->removeButton (this);
}

void SwitchButton::setToggleState (bool on, bool notify)
{
    if (!setAndRepaint (*this, switchedOn, on))
        return;

    updateCaption();

    // A callback may delete the button, so `onSwitchChange` is reached only if the button outlived
    // the gesture and the listeners.
    if (!notify
        || runWhileAlive (
            *this, [&] { sendAsGesture (*this, on); }, [this] { notifyListeners(); }))
        callIfSet (onSwitchChange);
}

void SwitchButton::notifyListeners()
{
    // A listener may delete the button, so the checker is asked before `listeners` is read again.
    const BailOutChecker checker (this);

    for (int i = 0; !checker.shouldBailOut() && i < listeners.size(); ++i)
        listeners[i]->switched (*this);
}

void SwitchButton::updateCaption()
{
    if (toggleColours)
        setTextColour (switchedOn ? toggleColours->on : toggleColours->off);

    if (onText)
        showCaption (switchedOn ? *onText : getText());
}

void SwitchButton::setStateITags (ITagPtr onNormal, ITagPtr onOver, ITagPtr onDown, ITagPtr offNormal, ITagPtr offOver,
                                  ITagPtr offDown)
{
    // `getStateLayer` uses the mouse state as the index, so the order must stay normal, over,
    // down.
    onLayers = { std::move (onNormal), std::move (onOver), std::move (onDown) };
    offLayers = { std::move (offNormal), std::move (offOver), std::move (offDown) };
    repaint();
}

void SwitchButton::setStateColours (juce::Colour onNormal, juce::Colour onOver, juce::Colour onDown,
                                    juce::Colour offNormal, juce::Colour offOver, juce::Colour offDown)
{
    const auto fill = [] (juce::Colour colour) { return miniwl::makeRef<ColorITag> (colour); };
    setStateITags (fill (onNormal), fill (onOver), fill (onDown), fill (offNormal), fill (offOver), fill (offDown));
}

void SwitchButton::setToggleColours (bool enabled, juce::Colour on, juce::Colour off)
{
    if (enabled == toggleColours.has_value())
        return;

    toggleColours = enabled ? std::optional (ToggleColours { on, off }) : std::nullopt;
    updateCaption();
}

void SwitchButton::setOnText (const juce::String& caption)
{
    onText = caption;
    updateCaption();
}

void SwitchButton::clicked()
{
    // A grouped button that is on ignores the click; it goes off when the group selects another.
    if (!switchedOn || group == nullptr)
        setToggleState (!switchedOn, true);
}

const ITagPtr& SwitchButton::getStateLayer (bool isOver, bool isDown) const noexcept
{
    const bool isSelectedInGroup = switchedOn && group != nullptr;
    const auto shown = isSelectedInGroup ? MouseState::normal : buttonStateFor (isOver, isDown, true);
    return (switchedOn ? onLayers : offLayers)[size_t (shown)];
}
} // namespace agui
