#pragma once

#include "gui/components/TimerFun.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace agui
{
/** A borderless modal window that paints nothing itself and can be shown again and again.

    It closes on a press outside itself and its owner, on Escape, and when the process loses the foreground. While
    it is shown, its `mouseMove`, `mouseDrag`, `mouseDown` and `mouseUp` also get the events of all other components.
*/
class PopUpWindow : public juce::Component
{
public:
    PopUpWindow();
    ~PopUpWindow() override;

    /** Shows the window where it is, at the scale of `scaleSource`, which may be null. */
    virtual void show (const juce::Component* scaleSource);

    /** The position is in the window's own scaled units. A window that is already visible only moves. */
    virtual void showAt (juce::Point<int> topLeft, const juce::Component* scaleSource);

    void dismiss();

    /** A press on this component does not count as outside. */
    void setOwner (juce::Component* newOwner) { owner = newOwner; }
    void setScaleFactor (float scale) noexcept { scaleFactor = scale; }

    /** True if a press here closes the window. */
    bool isOutsideClick (const juce::MouseEvent& event) const;

    /** True for a pop-up window and for anything inside one. */
    static bool isPartOfPopUp (const juce::Component* component);

    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    float getDesktopScaleFactor() const override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override { return isPartOfPopUp (target); }
    void inputAttemptWhenModal() override { dismiss(); }

private:
    /** Brings in the events of other components, without repeating the window's own clicks and wheel steps. */
    struct DesktopListener : juce::MouseListener
    {
        explicit DesktopListener (PopUpWindow& popUp) : window (popUp) {}

        void mouseMove (const juce::MouseEvent& event) override { window.mouseMove (event); }
        void mouseDrag (const juce::MouseEvent& event) override { window.mouseDrag (event); }
        void mouseDown (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;

        PopUpWindow& window;
    };

    static constexpr int foregroundCheckMs = 100, listenerDelayMs = 10;

    void returnKeyboardFocus();

    SafePointer<juce::Component> owner, previouslyFocused;
    DesktopListener desktopListener { *this };
    TimerFun foregroundCheck { foregroundCheckMs }, listenerArm { listenerDelayMs };
    float scaleFactor = 1.0f;
};
} // namespace agui
