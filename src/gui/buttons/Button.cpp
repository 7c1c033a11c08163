/*
 * Turns mouse events and changes of visibility or enablement into one mouse state, and clicks into
 * callbacks. The events pass through updateState(), which repaints through setAndRepaint(). A
 * click happens on press or on release, depending on `triggeredOnMouseDown`. Painting lets the
 * subclass draw first and puts the caption on top.
 */
#include "gui/buttons/Button.h"

#include "gui/components/Callbacks.h"

namespace agui
{
Button::Button()
{
    textImage.setColour (juce::Colours::white);
}

void Button::setText (const juce::String& newText)
{
    if (setAndRepaint (*this, text, newText))
        showCaption (text);
}

// `text` is left alone, so getText() still returns the button's own text while another caption is
// shown.
void Button::showCaption (const juce::String& caption)
{
    textImage.setText (caption);
    repaint();
}

void Button::setTextColour (juce::Colour colour)
{
    textImage.setColour (colour);
    repaint();
}

void Button::setFontSize (int size)
{
    textImage.setFontSize (size);
    repaint();
}

void Button::setJustification (TextJustification justification)
{
    textImage.setJustification (justification);
    repaint();
}

void Button::setShapeColour (juce::Colour colour)
{
    setAndRepaint (*this, shapeColour, colour);
}

void Button::setOutlineThickness (float thickness)
{
    setAndRepaint (*this, outlineThickness, thickness);
}

void Button::setCornerSize (float size)
{
    setAndRepaint (*this, cornerSize, size);
}

void Button::updateState (bool over, bool down)
{
    // This needs the state from before the update. A button triggered on press that is down stays
    // down when dragged off; one triggered on release goes back to normal.
    const bool holdsPress = triggeredOnMouseDown && state == MouseState::down;
    const auto whenReachable = isEnabled() ? buttonStateFor (over, down, holdsPress) : MouseState::disabled;
    // Being unreachable outranks being disabled: a disabled button behind a modal component is in
    // the normal state.
    setAndRepaint (*this, state, isReachable (*this) ? whenReachable : MouseState::normal);
}

void Button::mouseDown (const juce::MouseEvent& event)
{
    updateState (true, true);

    // The state is not `down` if the button is disabled or unreachable, so such a press does
    // nothing.
    if (state == MouseState::down && triggeredOnMouseDown)
        click (event);
}

void Button::mouseUp (const juce::MouseEvent& event)
{
    // Read before updateState() replaces it. If the pointer was dragged off a button triggered on
    // release, mouseDrag() has already left the down state and no click follows.
    const bool wasDown = state == MouseState::down;
    updateState (isMouseOver(), false);

    if (wasDown && !triggeredOnMouseDown)
        click (event);
}

void Button::click (const juce::MouseEvent& event)
{
    // With `leftButtonOnly`, another mouse button still changes the look but calls nothing.
    if (!leftButtonOnly || event.mods.isLeftButtonDown())
        runWhileAlive (
            *this, [this] { clicked(); }, [this] { callIfSet (onClick); });
}

juce::Path Button::getShape() const
{
    juce::Path shape;
    // A stroke is centred on its path, so half the thickness is inset: at thickness 2 the path
    // lies 1 inside the bounds and the stroke's outer edge meets them.
    shape.addRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f * outlineThickness), cornerSize);
    return shape;
}

void Button::strokeShape (juce::Graphics& g) const
{
    g.setColour (shapeColour);
    g.strokePath (getShape(), juce::PathStrokeType (outlineThickness));
}

void Button::paint (juce::Graphics& g)
{
    paintButton (g, state != MouseState::normal, state == MouseState::down, state == MouseState::disabled);
    textImage.drawInRect (g, getLocalBounds());
}
} // namespace agui
