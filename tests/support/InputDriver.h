#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Real mouse and keyboard input, sent through the X server by xdotool. Each call delivers messages afterwards, but
// wait for the effect with `pumpUntil` wherever a timer or another window is involved.
namespace test
{
/** Shows a component in a focused window of its own, at a known place on the screen, while it lives. */
class TestWindow : public juce::Component
{
public:
    /** The content keeps its size, and is shown enlarged by `scale`. */
    explicit TestWindow (juce::Component& content, juce::Point<int> topLeft = { 200, 300 }, float scale = 1.0f);

    void paint (juce::Graphics& g) override { g.fillAll (background); }

    static inline const juce::Colour background { 0xff181c1f };
};

/** The screen position of a component's middle, or of a point in it. */
juce::Point<int> centreOf (const juce::Component& component);
juce::Point<int> pointIn (const juce::Component& component, int x, int y);

namespace mouse
{
enum class Button
{
    left = 1,
    middle = 2,
    right = 3
};

void moveTo (juce::Point<int> screenPosition);
void press (Button button = Button::left);
void release (Button button = Button::left);

/** Two calls in a row at one place can make a double click. */
void click (juce::Point<int> screenPosition, Button button = Button::left);
void click (const juce::Component& component, Button button = Button::left);
void doubleClick (juce::Point<int> screenPosition);

/** Presses at `from`, moves by `distance` in equal steps, and releases. */
void drag (juce::Point<int> from, juce::Point<int> distance, int numSteps = 4);

/** Turns the wheel where the pointer is; positive is up. */
void wheel (int notches);
} // namespace mouse

namespace keyboard
{
/** Keys have their X11 names, such as "Return", "Escape", "space" or "ctrl+a". */
void press (const juce::String& key);
void type (const juce::String& text);

/** Holds a key, such as "ctrl", down while it lives. */
class ScopedKey
{
public:
    explicit ScopedKey (juce::String heldKey);
    ~ScopedKey();

private:
    juce::String key;

    JUCE_DECLARE_NON_COPYABLE (ScopedKey)
};
} // namespace keyboard
} // namespace test
