/*
 * Resolves a colour at the moment of painting, from a fixed value, the mouse state or a switch. A
 * switch colour passes its mouse state on to both halves and then asks the active one, so halves
 * that follow the mouse keep working inside it.
 */
#include "gui/style/Color.h"

namespace agui
{
namespace
{
constexpr float overBrightening = 0.05f, downDarkening = 0.1f, disabledBrightening = 0.5f;
constexpr float brightnessThreshold = 0.445f;
} // namespace

// A copy has the colour, but neither the listeners nor the count of the original.
Color::Color (const Color& other) // NOLINT(bugprone-copy-constructor-init)
    : miniwl::MListener(), RepaintCallback::Listener(), miniwl::RefObj(), RepaintCallback(), colour (other.colour)
{}

MouseStateColor::MouseStateColor (const Color& normal)
    : MouseStateColor (normal, normal.getColour().brighter (overBrightening), normal.getColour().darker (downDarkening))
{}

MouseStateColor::MouseStateColor (const Color& normal, const Color& over, const Color& down)
    : MouseStateColor (normal, over, down, normal.getColour().brighter (disabledBrightening))
{}

MouseStateColor::MouseStateColor (const Color& normal, const Color& over, const Color& down, const Color& disabled)
    : MouseStateColor (Kind::mouseState)
{
    // This order must match the values of MouseState, which getColour uses as the index.
    stateColours = { normal.getColour(), over.getColour(), down.getColour(), disabled.getColour() };
}

const juce::Colour& MouseStateColor::getColour() const
{
    const auto index = size_t (getMouseState());
    return index < stateColours.size() ? stateColours[index] : Color::getColour();
}

// The copies are plain colours. To keep a half that follows the mouse, pass it as a ColorPtr to
// the other constructor.
SwitchStateColor::SwitchStateColor (const Color& on, const Color& off)
    : SwitchStateColor (miniwl::makeRef<Color> (on), miniwl::makeRef<Color> (off))
{}

SwitchStateColor::SwitchStateColor (ColorPtr on, ColorPtr off)
    : MouseStateColor (Kind::switchState), onColour (std::move (on)), offColour (std::move (off))
{}

void SwitchStateColor::setOnColourRef (ColorPtr colourWhenOn)
{
    if (onColour == colourWhenOn)
        return;

    onColour = std::move (colourWhenOn);
    // The new half has not seen the current mouse state, so it gets it before listeners repaint.
    mouseStateChanged();
    notify();
}

const juce::Colour& SwitchStateColor::getColour() const
{
    const auto& half = switchState ? onColour : offColour;
    // Without that half, the own colour, not the mouse state's.
    return half != nullptr ? half->getColour() : Color::getColour(); // NOLINT(bugprone-parent-virtual-call)
}

void SwitchStateColor::mouseStateChanged()
{
    // The hidden half is updated too, so that flipping the switch shows the right state at once.
    passMouseStateTo (onColour.get());
    passMouseStateTo (offColour.get());
}

juce::Colour currentColour (const ColorPtr& colour)
{
    return colour != nullptr ? colour->getColour() : juce::Colour();
}

miniwl::RefPtr<MouseStateColor> asMouseStateColor (const ColorPtr& colour)
{
    // A SwitchStateColor passes this cast as well, being a subclass; a null pointer stays null.
    return miniwl::RefPtr<MouseStateColor> (dynamic_cast<MouseStateColor*> (colour.get()));
}

miniwl::RefPtr<SwitchStateColor> asSwitchStateColor (const ColorPtr& colour)
{
    return miniwl::RefPtr<SwitchStateColor> (dynamic_cast<SwitchStateColor*> (colour.get()));
}

bool isBrightColour (juce::Colour colour)
{
    // Transparency counts as the white behind it: a fully transparent colour gives brightness 1
    // and is bright, while opaque black gives 0 and is not.
    return juce::Colours::white.overlaidWith (colour).getPerceivedBrightness() >= brightnessThreshold;
}
} // namespace agui
