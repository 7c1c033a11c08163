#pragma once

#include "core/memory/RefObj.h"
#include "gui/style/MouseState.h"
#include "gui/style/RepaintCallback.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace agui
{
/** A shared colour. A plain one never changes; its subclasses follow the mouse or a switch. Message thread only. */
class Color : public miniwl::RefObj, public RepaintCallback, public virtual RepaintCallback::Listener
{
public:
    enum class Kind
    {
        plain = 0,
        mouseState = 1,
        switchState = 2
    };

    Color() = default;
    Color (juce::Colour fixedColour) : colour (fixedColour) {}
    Color (juce::uint32 argb) : colour (argb) {}

    /** A plain colour with the other's fixed value and without its listeners. */
    Color (const Color& other);
    Color& operator= (const Color&) = delete;

    /** The colour to paint with now. */
    virtual const juce::Colour& getColour() const { return colour; }

    Kind getKind() const noexcept { return colourKind; }

protected:
    explicit Color (Kind kind) : colourKind (kind) {}

private:
    juce::Colour colour;
    Kind colourKind = Kind::plain;
};

using ColorPtr = miniwl::RefPtr<Color>;

/** One colour for each mouse state. The component it is attached to moves the state. */
class MouseStateColor : public Color, public MouseStateFollower
{
public:
    /** Transparent in every state. */
    MouseStateColor() : MouseStateColor (Kind::mouseState) {}

    /** Derives the other three: a little brighter when over, darker when down, washed out when disabled. */
    explicit MouseStateColor (const Color& normal);
    MouseStateColor (const Color& normal, const Color& over, const Color& down);
    MouseStateColor (const Color& normal, const Color& over, const Color& down, const Color& disabled);

    const juce::Colour& getColour() const override;

protected:
    explicit MouseStateColor (Kind kind) : Color (kind), MouseStateFollower (static_cast<RepaintCallback&> (*this)) {}

private:
    std::array<juce::Colour, 4> stateColours;
};

/** An on colour and an off colour, either of which may follow the mouse. A missing one is transparent. */
class SwitchStateColor : public MouseStateColor
{
public:
    SwitchStateColor (const Color& on, const Color& off);
    SwitchStateColor (ColorPtr on, ColorPtr off);
    explicit SwitchStateColor (const ColorPtr& both) : SwitchStateColor (both, both) {}

    void setSwitchState (bool on) { setAndNotify (switchState, on); }
    void setOnColour (const Color& colourWhenOn) { setOnColourRef (miniwl::makeRef<Color> (colourWhenOn)); }
    void setOnColourRef (ColorPtr colourWhenOn);

    const juce::Colour& getColour() const override;

private:
    void mouseStateChanged() override;

    bool switchState = false;
    ColorPtr onColour, offColour;
};

/** The current value of a colour; transparent for none. */
juce::Colour currentColour (const ColorPtr& colour);

/** The colour as that subclass, or null. */
miniwl::RefPtr<MouseStateColor> asMouseStateColor (const ColorPtr& colour);
miniwl::RefPtr<SwitchStateColor> asSwitchStateColor (const ColorPtr& colour);

/** True if dark text reads better than light text on this colour, seen over white. */
bool isBrightColour (juce::Colour colour);
} // namespace agui
