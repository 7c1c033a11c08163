/*
 * Installs one look as JUCE's default and gives it its own way to create and paint alert boxes.
 * Once `useForEveryAlert` has run, JUCE calls `createAlertWindow` to build a box and
 * `drawAlertBox` whenever it paints one. The two helpers supply the icon's outline and its mark as
 * paths, which `drawAlertBox` joins into a single shape. Nothing about a box is kept between these
 * calls.
 */
#include "skin/AlertLook.h"

#include "gui/windows/OwnerStacking.h"
#include "gui/windows/PaintedAsShown.h"

JUCE_IMPLEMENT_SINGLETON (AlertLook)

namespace
{
constexpr float cornerRadius = 4.0f, outlineWidth = 2.0f;

/** The column left of the text that the framework's box keeps for an icon, and the text's top. */
constexpr int iconColumnWidth = 80, textTop = 30;

juce::Path iconShape (juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    juce::Path shape;

    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        shape.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(),
                           area.getBottom());
        shape = shape.createPathWithRoundedCorners (area.getWidth() * 0.08f);
    }
    else
    {
        shape.addEllipse (area);
    }

    return shape;
}

/** The mark on the icon, cut out of it. */
juce::Path iconMark (juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    // Types other than warning and info get the question mark; `drawAlertBox` never asks for a
    // mark when there is no icon. For the 48-pixel icon area the mark of a triangle gets 28.8 by
    // 33.6 pixels, that of a disc 28.8 by 28.8.
    const auto character = type == juce::MessageBoxIconType::WarningIcon ? "!"
                           : type == juce::MessageBoxIconType::InfoIcon  ? "i"
                                                                         : "?";
    // The mark of a triangle sits low, where the triangle is wide.
    const auto markArea = type == juce::MessageBoxIconType::WarningIcon
                              ? area.withTrimmedTop (area.getHeight() * 0.3f).reduced (area.getWidth() * 0.2f, 0.0f)
                              : area.reduced (area.getWidth() * 0.2f);

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font (markArea.getHeight() * 0.8f, juce::Font::bold), character, markArea.getX(),
                          markArea.getY(), markArea.getWidth(), markArea.getHeight(), juce::Justification::centred, 1);
    juce::Path mark;
    glyphs.createPath (mark);
    return mark;
}
} // namespace

AlertLook::~AlertLook()
{
    // Forgets the instance, so that `getInstanceWithoutCreating` does not hand out a pointer to a
    // deleted look.
    clearSingletonInstance();
}

void AlertLook::useForEveryAlert()
{
    // The singleton has no locking, so another thread only posts this same function and returns,
    // before the look has changed.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync (&AlertLook::useForEveryAlert);
        return;
    }

    // Before the first call there is no instance and the comparison is with null, so the look is
    // created and set. Later calls leave it alone.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() != getInstanceWithoutCreating())
        juce::LookAndFeel::setDefaultLookAndFeel (getInstance());
}

juce::AlertWindow* AlertLook::createAlertWindow (const juce::String& title, const juce::String& message,
                                                 const juce::String& button1, const juce::String& button2,
                                                 const juce::String& button3, juce::MessageBoxIconType iconType,
                                                 int numButtons, juce::Component* associatedComponent)
{
    // Found before the alert is, which is then not yet modal: it would find itself.
    auto* owner = associatedComponent != nullptr ? associatedComponent : agui::windowInFront();
    auto* alert = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                                     associatedComponent);
    agui::keepAboveOwner (*alert, owner);
    agui::paintWhenShown (*alert);
    return alert;
}

void AlertLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                              juce::TextLayout& text)
{
    const auto box = alert.getLocalBounds().toFloat();
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (box, cornerRadius);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // A stroke lies half on each side of its path. Moving the path in by 1 pixel keeps the 2-pixel
    // outline within the window, where it is not clipped.
    g.drawRoundedRectangle (box.reduced (outlineWidth / 2.0f), cornerRadius, outlineWidth);

    const auto type = alert.getAlertType();
    const bool hasIcon = type != juce::MessageBoxIconType::NoIcon;

    if (hasIcon)
    {
        const auto area = iconArea().toFloat();
        auto shape = iconShape (type, area);
        shape.addPath (iconMark (type, area));
        // With the even-odd rule a point inside both outline and mark counts twice and stays
        // unfilled, so the box's background shows through the mark.
        shape.setUsingNonZeroWinding (false);

        constexpr juce::uint32 warningColour = 0xffe8572a, otherColour = 0xff00b0b9;
        g.setColour (juce::Colour (type == juce::MessageBoxIconType::WarningIcon ? warningColour : otherColour));
        g.fillPath (shape);
    }

    // The icon ends at x = 64, which leaves 16 pixels before the text at 80. Without an icon the
    // text may use the whole width.
    const auto left = hasIcon ? iconColumnWidth : 0;
    text.draw (g, alert.getLocalBounds()
                      .withTrimmedLeft (left)
                      .withTrimmedTop (textTop)
                      .withTrimmedBottom (getAlertWindowButtonHeight() + 20)
                      .toFloat());
}
