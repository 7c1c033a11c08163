/*
 * Places the label of one slot beside its vertex on the pad and fills in its texts and colours.
 * The vertex's number and the count of vertices give a placement. That placement then decides two
 * things which must agree: how the parts are arranged inside the label, and how far its top left
 * corner lies from the vertex. Texts come in through showVertex(), while colours are read anew
 * from the slot and the settings in refresh().
 */
#include "editor/mixer/MixerVertexLabel.h"

#include "gui/layers/ColorITag.h"
#include "skin/SkinResources.h"

namespace
{
using Placement = MixerVertexLabel::Placement;

// The name and the weight make a column. The file name and the buttons lie beside it.
constexpr int columnWidth = 68, nameHeight = 28, weightHeight = 26;
constexpr int fileWidth = 167, fileHeight = 21, buttonWidth = 21, buttonHeight = 17;
constexpr int labelWidth = columnWidth + fileWidth, labelHeight = nameHeight + weightHeight;

const SkinResources& skin()
{
    return SkinResources::instance();
}

/** From a vertex to the top left of its label. */
juce::Point<int> offsetFor (Placement placement)
{
    // In the four side placements the middle of the name is level with the vertex. Lower: the name
    // is the top row, so the label starts at -28 / 2 = -14. Upper: the weight's 26 pixels come
    // first, so it starts at -40, and -40 + 26 + 14 = 0 again.
    constexpr int sideGap = 10, verticalGap = 20;
    constexpr int leftX = -labelWidth - sideGap, lowerY = -nameHeight / 2, upperY = lowerY - weightHeight;

    switch (placement)
    {
        case Placement::top: return { -columnWidth / 2, -labelHeight - verticalGap };
        case Placement::bottom: return { -columnWidth / 2, verticalGap };
        case Placement::leftUpper: return { leftX, upperY };
        case Placement::leftLower: return { leftX, lowerY };
        case Placement::rightUpper: return { sideGap, upperY };
        case Placement::rightLower: return { sideGap, lowerY };
    }

    // Reached only with a value that is none of the enumerators.
    return {};
}
} // namespace

Placement MixerVertexLabel::placementFor (int vertex, int count) noexcept
{
    // One vertex lies in the centre, and two lie left and right of it.
    if (count <= 2)
        return vertex == count - 1 ? Placement::rightLower : Placement::leftLower;

    if (vertex == 0)
        return Placement::top;

    // Only an even count has a vertex exactly opposite the top.
    if (2 * vertex == count)
        return Placement::bottom;

    // Labels hang below their vertex from a third of a turn on.
    const int stepsFromTop = std::min (vertex, count - vertex);
    // Counted from the top along the shorter way round, in whole numbers to avoid rounding. Of 8
    // vertices, number 2 gives 6 < 8 and stays upper, number 3 gives 9 and is lower, and number 5
    // is also 3 steps away, so both sides match.
    const bool isLower = 3 * stepsFromTop >= count;

    if (2 * vertex < count)
        return isLower ? Placement::rightLower : Placement::rightUpper;

    return isLower ? Placement::leftLower : Placement::leftUpper;
}

MixerVertexLabel::MixerVertexLabel (MvlProcessor& processor, int slotIndex)
    : SlotComponent ({ processor, slotIndex }, fileMenuItems()),
      muteButton (processor, slot.hostIndex (er3::SlotParam::mute), skin().makeMuteText(), skin().makeMuteBackground()),
      soloButton (processor, slot.hostIndex (er3::SlotParam::solo), skin().makeSoloText(), skin().makeSoloBackground())
{
    constexpr int nameFontSize = 22, weightFontSize = 18, fileMargin = 8;

    nameLabel.setFontSize (nameFontSize);
    weightLabel.setFontSize (weightFontSize);

    for (auto* label : { &nameLabel, &weightLabel })
    {
        label->setJustification (agui::TextJustification::centred);
        addAndMakeVisible (label);
    }

    fileLabel.setMargin (fileMargin);
    addAndMakeVisible (muteButton);
    addAndMakeVisible (soloButton);
    setSize (labelWidth, labelHeight);

    followSettings ({ MvlSettings::mixerPanelFontColour });
    // The class is final, so this virtual call reaches the refresh() below even during
    // construction.
    refresh();
}

void MixerVertexLabel::refresh()
{
    constexpr int frameRadius = 2;

    const auto colour = slot.colour();
    const auto frame = miniwl::makeRef<agui::ColorITag>();
    frame->setCornerRadii (frameRadius);
    frame->setBorderWidth (1.0f);
    // The frame is at half strength until something is dragged over the label.
    frame->setBorderColour (isDragOver() ? colour : colour.withAlpha (0.5f));

    fileLabel.setBackground (frame);
    fileLabel.setTextColour (colour);
    nameLabel.setTextColour (colour);
    weightLabel.setTextColour (
        juce::Colour (slot.processor.getSettings().getColour (MvlSettings::mixerPanelFontColour)));
}

void MixerVertexLabel::showVertex (const juce::String& name, double weight)
{
    nameLabel.setText (name);
    // One decimal place: 0.125 is shown as 12.5%.
    weightLabel.setText (juce::String (100.0 * weight, 1) + "%");
}

void MixerVertexLabel::placeBeside (juce::Point<int> vertex, Placement placement)
{
    // Both calls need the same placement, since the offset counts on the row and the side that the
    // layout gives the name.
    layoutForPlacement (placement);
    setTopLeftPosition (vertex + offsetFor (placement));
}

void MixerVertexLabel::layoutForPlacement (Placement placement)
{
    using enum Placement;
    constexpr int buttonGap = 1, fileDrop = 3, buttonDrop = 4;

    const bool isLeft = placement == leftUpper || placement == leftLower;
    const bool isUpper = placement == top || placement == leftUpper || placement == rightUpper;

    const int columnX = isLeft ? fileWidth : 0, fileX = isLeft ? 0 : columnWidth;
    // The buttons share the weight's row and touch the column. On the left, mute starts at 167 -
    // 42 - 1 = 124 and solo at 146, which ends at 167, where the column begins. On the right, mute
    // starts at 68, just past the column.
    const int muteX = isLeft ? fileWidth - 2 * buttonWidth - buttonGap : columnWidth;
    const int nameY = isUpper ? weightHeight : 0, weightY = isUpper ? 0 : nameHeight;

    nameLabel.setBounds (columnX, nameY, columnWidth, nameHeight);
    fileLabel.setBounds (fileX, nameY + fileDrop, fileWidth, fileHeight);
    weightLabel.setBounds (columnX, weightY, columnWidth, weightHeight);
    muteButton.setBounds (muteX, weightY + buttonDrop, buttonWidth, buttonHeight);
    soloButton.setBounds (muteButton.getBounds().translated (buttonWidth + buttonGap, 0));
}

void MixerVertexLabel::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &fileLabel && event.mods.isRightButtonDown())
        menu.updateFavoriteAndPasteItems (event.getScreenPosition());
}

void MixerVertexLabel::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The label hands itself over because the slot finds the editor through the widget's parents.
    if (event.eventComponent == &fileLabel && event.mods.isLeftButtonDown())
        slot.chooseIr (*this);
}
