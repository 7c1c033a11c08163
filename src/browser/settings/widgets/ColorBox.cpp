/*
 * Shows the colour stored under one key and lets the user change it in a colour selector. An edit
 * makes a round trip: the selector calls changeListenerCallback(), which only writes to the
 * section, and the section's notification leads to showStoredColour(), which updates the swatch
 * and the selector. A change made elsewhere takes the second half of that path.
 */
#include "browser/settings/widgets/ColorBox.h"

#include "browser/settings/widgets/Fields.h"
#include "gui/layers/ColorITag.h"
#include "gui/windows/CallOutWindow.h"

namespace unst
{
namespace
{
constexpr int cornerRadius = 2;
constexpr juce::uint32 noFill = 0;
} // namespace

ColorBox::ColorBox (SettingsBase& sectionToEdit, int colourKey, bool showAlpha)
    : section (sectionToEdit),
      key (colourKey),
      hasAlpha (showAlpha),
      frame (makeFieldLook (noFill, noFill, cornerRadius))
{
    attachStyleITag (frame);
    follower.follow (section, { key }, [this] { showStoredColour(); });
}

void ColorBox::showStoredColour()
{
    shownColour = juce::Colour (section.getColour (key));

    // Without an alpha channel the swatch is opaque whatever is stored: 0x00ff0000 shows as solid
    // red.
    if (!hasAlpha)
        shownColour = shownColour.withAlpha (1.0f);

    // Without notification, or the colour would come back to changeListenerCallback() and be
    // stored again.
    if (selector != nullptr)
        selector->setCurrentColour (shownColour, juce::dontSendNotification);

    repaint();
}

void ColorBox::paint (juce::Graphics& g)
{
    agui::ColorITag swatch (shownColour);
    swatch.setCornerRadii (cornerRadius);
    swatch.paintInRect (g, getLocalBounds());
    frame->paintInRect (g, getLocalBounds());
}

void ColorBox::createSelector()
{
    using Selector = juce::ColourSelector;
    constexpr int parts =
        Selector::showColourAtTop | Selector::editableColour | Selector::showSliders | Selector::showColourspace;

    selector = std::make_unique<Selector> (hasAlpha ? parts | Selector::showAlphaChannel : parts);
    selector->setSize (300, 400);
    selector->addChangeListener (this);
    // A new selector starts with a colour of its own, so it is given the stored one before it
    // opens.
    showStoredColour();
}

void ColorBox::onMouseUp (const juce::MouseEvent&)
{
    if (selector == nullptr)
        createSelector();

    // The selector's corner starts at the middle of the box, then moves as far as the display's
    // usable area demands.
    auto area = selector->getLocalBounds() + getScreenBounds().getCentre();

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (area.getPosition()))
        area = area.constrainedWithin (display->userArea);

    agui::CallOutWindow::launchWeak (*selector, area.getPosition(), nullptr, this, true);
}

void ColorBox::changeListenerCallback (juce::ChangeBroadcaster*)
{
    section.changeColour (key, selector->getCurrentColour().getARGB(), true);
}
} // namespace unst
