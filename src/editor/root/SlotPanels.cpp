/*
 * Creates one child for each slot, in the order of the slots, and lays the children out from fixed
 * sizes. The strip is painted by the shared base class, so it lies behind the children.
 */
#include "editor/root/SlotPanels.h"

#include "editor/mixer/MixerContent.h"
#include "editor/mixer/MixerItem.h"
#include "editor/slots/ListPanelItem.h"
#include "processor/HostParams.h"
#include "skin/SkinResources.h"

SlotPanel::SlotPanel() : bottomTag (SkinResources::instance().makePanelBackground()) {}

void SlotPanel::paint (juce::Graphics& g)
{
    constexpr int stripHeight = 10;

    bottomTag->paintInRect (g, getLocalBounds().removeFromBottom (stripHeight));
}

ListPanel::ListPanel (MvlProcessor& processor)
{
    for (int slot = 0; slot < numCabSlots; ++slot)
        addAndMakeVisible (*rows.emplace_back (std::make_unique<ListPanelItem> (processor, slot)));
}

void ListPanel::resized()
{
    constexpr int rowHeight = 92, gap = 1;

    auto area = getLocalBounds();

    // Each step cuts off the row and its gap, then trims the gap from the bounds: rows start at 0,
    // 93, 186 and so on.
    for (const auto& row : rows)
        row->setBounds (area.removeFromTop (rowHeight + gap).withHeight (rowHeight));
}

MixerPanel::MixerPanel (MvlProcessor& processor) : content (std::make_unique<MixerContent> (processor))
{
    addAndMakeVisible (*content);

    for (int slot = 0; slot < numCabSlots; ++slot)
        addAndMakeVisible (*items.emplace_back (std::make_unique<MixerItem> (slot, processor)));
}

void MixerPanel::resized()
{
    constexpr int footerHeight = 30, itemWidth = 133, itemHeight = 18, gap = 1;

    auto area = getLocalBounds();
    auto footer = area.removeFromBottom (footerHeight);
    content->setBounds (area);

    // Items start at 0, 134, 268 and so on. They fill the upper 18 of the footer's 30 pixels,
    // which leaves the strip of 10 at the bottom uncovered.
    for (const auto& item : items)
        item->setBounds (footer.removeFromLeft (itemWidth + gap).withSize (itemWidth, itemHeight));
}
