#pragma once

#include "gui/components/BaseComponent.h"
#include "gui/components/TimerFun.h"
#include "gui/layers/SwitchStateITag.h"
#include "gui/text/FreeTypeTextImage.h"

#include <functional>

namespace agui
{
/** A push or toggle button, painted as a background layer, the subclass's own look, and a caption.

    The layer and the caption's colour follow the mouse state and the toggle state. Any listener or callback may
    destroy the button. Message thread only.
*/
class Button_V2 : public BaseComponent, public juce::SettableTooltipClient, public miniwl::MListenerManger
{
public:
    /** Registered with `addListener`, and called newest first. */
    class Listener : public virtual miniwl::MListener
    {
    public:
        virtual void buttonClicked (Button_V2& button) = 0;
        virtual void buttonStateChanged (Button_V2&) {}
    };

    /** The name is also the caption. */
    explicit Button_V2 (const juce::String& name);

    /** A layer or colour without a switch state is shown in both toggle states. Null removes it. */
    void setBackground (const ITagPtr& tag);
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the by-value form of the setter above
    void setBackgroundByValue (ITagPtr tag) { setBackground (tag); }
    const miniwl::RefPtr<SwitchStateITag>& getBackground() const noexcept { return background; }
    void setTextColourRef (const ColorPtr& colour);
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the by-value form of the setter above
    void setTextColourByValue (ColorPtr colour) { setTextColourRef (colour); }

    /** The other mouse states' colours are derived from these. */
    void setTextColours (juce::Colour on, juce::Colour off);
    void setTextColour (juce::Colour colour) { setTextColours (colour, colour); }

    void setButtonText (const juce::String& text);
    const juce::String& getButtonText() const noexcept { return textImage.getText(); }

    /** Where the caption goes. An empty area stands for the whole button. */
    void setTextArea (juce::Rectangle<int> area);

    /** For the caption's font, size, offset and justification. */
    FreeTypeTextImage& getTextImage() noexcept { return textImage; }

    void setToggleable (bool canToggle) { setToggleOption (toggleable, canToggle); }
    void setClickingTogglesState (bool toggles) { setToggleOption (clickingTogglesState, toggles); }
    bool isToggleable() const noexcept { return toggleable || clickingTogglesState; }
    void setTriggeredOnMouseDown (bool onPress) noexcept { triggeredOnMouseDown = onPress; }

    /** Any notification but `dontSendNotification` is sent at once. */
    void setToggleState (bool on, juce::NotificationType notification)
    {
        setToggleState (on, notification, notification);
    }
    void setToggleState (bool on, juce::NotificationType clickNotification, juce::NotificationType stateNotification);
    bool getToggleState() const noexcept { return toggleState; }

    /** Normal, over or down. */
    void setButtonState (MouseState state);
    MouseState getButtonState() const noexcept { return buttonState; }
    bool isOverOrDown() const noexcept { return buttonState != MouseState::normal; }

    /** Clicks the button a little later, showing it pressed for a moment. */
    virtual void triggerClick();

    std::function<void()> onClick, onStateChange;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void focusGained (FocusChangeType) override { updateState(); }
    void focusLost (FocusChangeType) override { updateState(); }
    void handleCommandMessage (int commandId) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    virtual void paintButton (juce::Graphics& g, bool isOver, bool isDown) = 0;
    virtual void clicked (const juce::ModifierKeys&) { clicked(); }
    virtual void clicked() {}
    virtual void buttonStateChanged() {}

    /** The background, or the caption's colour, has just been given the button's states. */
    virtual void styleStateApplied() {}
    virtual void textColourStateApplied() {}
    virtual void internalClickCallback (const juce::ModifierKeys& modifiers);

    void onMouseEnter (const juce::MouseEvent&) override { updateState (true, false); }
    void onMouseExit (const juce::MouseEvent&) override { updateState (false, false); }
    void onMouseDown (const juce::MouseEvent& event) override;
    void onMouseDrag (const juce::MouseEvent& event) override { updateState (isUnder (event), true); }
    void onMouseUp (const juce::MouseEvent& event) override;

    /** What a subclass needs for a layer of its own that behaves like the background. */
    void replaceLayer (miniwl::RefPtr<SwitchStateITag>& slot, const ITagPtr& tag);
    void applyStatesTo (SwitchStateITag* layer) const;
    void paintLayer (juce::Graphics& g, SwitchStateITag* layer) const;

private:
    /** A click that was too quick to be seen holds the pressed look until it has been painted. */
    enum class Flash
    {
        none,
        awaitingPaint,
        painted
    };

    static constexpr int flashMs = 100;

    void updateState();
    void updateState (bool over, bool down);
    bool isUnder (const juce::MouseEvent& event) const;
    MouseState shownState() const { return isEnabled() ? buttonState : MouseState::disabled; }
    void applyStates();
    void setToggleOption (bool& option, bool enabled);

    void flashButtonState();
    void endFlashIfPainted();
    void sendClickMessage (const juce::ModifierKeys& modifiers);
    void sendStateMessage();

    miniwl::RefPtr<SwitchStateITag> background;
    miniwl::RefPtr<SwitchStateColor> textColour;
    FreeTypeTextImage textImage;
    juce::Rectangle<int> textArea;
    MouseState buttonState = MouseState::normal, lastStatePainted = MouseState::normal;
    bool toggleState = false, toggleable = false, clickingTogglesState = false, triggeredOnMouseDown = false;
    Flash flash = Flash::none;
    TimerFun flashTimer { flashMs, [this] (TimerFun&) { endFlashIfPainted(); } };
};
} // namespace agui
