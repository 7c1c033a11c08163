/*
 * Supplies the colours, fills and preset row that the tone-matching panels share. The preset
 * widget's constructor registers a layout hook and then sets the size; the hook restyles the menu
 * and the list and places them side by side. The hook also stores the menu pointer that
 * `setSavingEnabled` uses, so that method needs a layout to have run.
 */
#include "eqeditor/match/MatchStyle.h"

#include "framework/plugin/APlugin.h"
#include "skin/SkinResources.h"

namespace eqmatchui
{
using namespace agui;

namespace
{
constexpr float cornerRadius = 2.0f;
constexpr int menuButtonWidth = 20, gapBeforeList = 8, gapBeforeDropDown = 2;

juce::Colour faceColour (bool highlighted)
{
    return juce::Colour (0xff25272a).brighter (highlighted ? 0.1f : 0.0f);
}

void setColours (MenuStyle& menu)
{
    menu.backgroundColour = faceColour (false);
    menu.highlightFillColour = faceColour (true);
    menu.textColour = SkinResources::lightTextColour();
}

void styleFileMenu (PopUpMenu& menu, const juce::String& subject, int width)
{
    menu.removeItems (PresetWidget::saveAsDefaultItem, true);
    menu.removeItems (PresetWidget::overrideItem, true);
    menu.setItemText (PresetWidget::loadItem, "Load " + subject, true);
    menu.setItemText (PresetWidget::saveItem, "Save " + subject, true);

    auto& style = menu.getModel();
    setColours (style);
    style.itemWidth = width;
    style.disabledTextColour = SkinResources::greyTextColour();
    style.dimNormal = style.dimHighlighted = 0.0f;
}

void styleList (ComboBox& list)
{
    setColours (list.getMenuModel());
    list.getMenuModel().subMenuArrow = nullptr;
    list.getDropDown().gap = gapBeforeDropDown;
    list.painter =
        [] (juce::Graphics& g, const auto&, const auto&, int width, int height, bool isOver, bool isDown, bool)
    {
        g.setColour (faceColour (isOver || isDown));
        g.fillRoundedRectangle (juce::Rectangle (width, height).toFloat(), cornerRadius);
    };
}
} // namespace

miniwl::RefPtr<ColorITag> makeRoundedFill (juce::Colour colour, float radius)
{
    auto fill = miniwl::makeRef<ColorITag> (colour);
    fill->setCornerRadii (radius);
    return fill;
}

void markAsControlOf (juce::Component& control, int hostIndex)
{
    // Stores the index as a component property under the plugin UI's own key; nothing is sent to
    // the host here.
    control.getProperties().set (dsp1d::APlugin<double, 1>::UI::paramIndexProperty, hostIndex);
}

CompactPresetWidget::CompactPresetWidget (PresetController& presets, const juce::String& subject, int menuWidth,
                                          FileHook load, FileHook save)
    : PresetWidget (presets)
{
    setTitle (subject + " presets");
    // The hook outlives this constructor, so it captures `subject` by value instead of keeping the
    // reference passed in.
    initialise ({ .layout = [this, subject, menuWidth] (PresetWidget&, PopUpMenu& popUp, ComboBox& list,
                                                        ITagButton& opener, ITagButton& previous, ITagButton& next)
                  { setupPresetWidget (popUp, list, opener, previous, next, subject, menuWidth); },
                  .loadPreset = std::move (load),
                  .savePreset = std::move (save) });
    // Comes last, so that the hook is registered when the widget gets its first size.
    setSize (standardWidth, rowHeight);
}

void CompactPresetWidget::setupPresetWidget (PopUpMenu& popUp, ComboBox& list, ITagButton& opener, ITagButton& previous,
                                             ITagButton& next, const juce::String& subject, int menuWidth)
{
    fileMenu = &popUp;
    styleFileMenu (popUp, subject, menuWidth);
    styleList (list);
    opener.setBackground (makeRoundedFill (faceColour (false), cornerRadius));
    // JUCE only detaches the arrows here and does not delete them, and it ignores one that is no
    // longer a child, so the hook can run again.
    removeChildComponent (&previous);
    removeChildComponent (&next);

    opener.setBounds (0, 0, menuButtonWidth, rowHeight);
    // `withLeft` keeps the right edge: the menu button and the gap take 20 + 8 = 28 pixels, which
    // leaves the list 260 of the standard 288.
    list.setBounds (juce::Rectangle (getWidth(), rowHeight).withLeft (opener.getRight() + gapBeforeList));
}
} // namespace eqmatchui
