#pragma once

#include "gui/buttons/ButtonBasics.h"
#include "gui/text/FreeTypeTextImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace agui
{
/** A plain button with a rounded shape and a caption: the base of switch buttons and of the combo box's face. */
class Button : public juce::Component
{
public:
    Button();

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void setTextColour (juce::Colour colour);
    void setFontSize (int size);
    void setJustification (TextJustification justification);

    /** The outline's colour and width. */
    void setShapeColour (juce::Colour colour);
    void setOutlineThickness (float thickness);
    void setCornerSize (float size);

    void setTriggeredOnMouseDown (bool onPress) noexcept { triggeredOnMouseDown = onPress; }
    void setLeftButtonOnly (bool leftOnly) noexcept { leftButtonOnly = leftOnly; }

    /** May destroy the button. */
    std::function<void()> onClick;

    /** Decides the hit test when set. */
    std::function<bool (int x, int y)> hitTestHook;

    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override { return hitTestHook ? hitTestHook (x, y) : juce::Component::hitTest (x, y); }
    void mouseEnter (const juce::MouseEvent&) override { updateState (true, false); }
    void mouseExit (const juce::MouseEvent&) override { updateState (false, false); }
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent&) override { updateState (isMouseOver(), true); }
    void mouseUp (const juce::MouseEvent& event) override;
    void visibilityChanged() override { updateState (isMouseOver (true), isMouseButtonDown()); }
    void enablementChanged() override { updateState (isMouseOver (true), isMouseButtonDown()); }

protected:
    /** Paints what lies under the caption. `isOver` is true in every state but the normal one. */
    virtual void paintButton (juce::Graphics& g, bool isOver, bool isDown, bool isDisabled) = 0;
    virtual void clicked() {}

    /** The rounded outline, inset so that its stroke stays inside the bounds. */
    juce::Path getShape() const;
    void strokeShape (juce::Graphics& g) const;

    /** Shows a caption in place of the text. */
    void showCaption (const juce::String& caption);

    /** The toolkit's background for each state, for subclasses to paint. */
    const miniwl::RefPtr<MouseStateITag> backgroundLayers = makeButtonImages();

private:
    void updateState (bool over, bool down);
    void click (const juce::MouseEvent& event);

    float outlineThickness = 1.0f, cornerSize = defaultButtonCornerSize;
    juce::Colour shapeColour { defaultButtonOutline };
    bool triggeredOnMouseDown = false, leftButtonOnly = false;
    juce::String text;
    FreeTypeTextImage textImage;
    MouseState state = MouseState::normal;
};
} // namespace agui
