/*
 * Paints a browser row, runs its context menu and brings its children into line with a list of
 * names. A click either opens the menu or toggles the row, and a chosen entry goes to the subclass
 * before the shared refresh. The width is shared state: setName raises it from an estimate, and
 * painting the tags replaces it once the drawn extent of the text is known.
 */
#include "browser/tree/ResourcesTreeViewItem.h"

#include "browser/tree/ResourcesTreeViewBase.h"
#include "gui/menus/PopUpMenu.h"
#include "gui/text/Fonts.h"
#include "skin/SkinResources.h"

#include <unordered_map>

namespace
{
constexpr int fontSize = 12, fontOffset = -1, widthPerCharacter = 10, menuWidth = 150;
constexpr juce::uint32 selectedTextColour = 0xffdfdfe0, textColour = 0xff707070;
constexpr juce::uint32 stripeColours[] { 0xff191b1d, 0xff0d0f11 };
} // namespace

ResourcesTreeViewItem::ResourcesTreeViewItem (const juce::String& name)
    : textImage (agui::Fonts::getMediumFont(), fontSize, fontOffset)
{
    setDrawsInLeftMargin (true);
    setDrawsInRightMargin (true);
    setName (name);
}

ResourcesTreeViewItem::~ResourcesTreeViewItem() = default;

void ResourcesTreeViewItem::setName (const juce::String& name)
{
    textImage.setText (name);

    // Fifteen characters give 150, which does not exceed the minimum and leaves the width alone,
    // while 20 give 200.
    if (const auto estimate = widthPerCharacter * name.length(); estimate > minimumWidth)
        width = estimate;

    repaintItem();
}

ResourcesTreeViewBase* ResourcesTreeViewItem::getBrowserView() const
{
    // Null while the row is in no view, or in one of another type, so callers have to check.
    return dynamic_cast<ResourcesTreeViewBase*> (getOwnerView());
}

// A map from name to index does the matching: a child takes its entry out and stays, and the
// entries left over are created. With children A, B, C and the names C, D, A, B is removed, C gets
// 0, A gets 2, D is created with 1, and sorting gives C, D, A.
void ResourcesTreeViewItem::matchChildrenTo (const juce::StringArray& uniqueNames,
                                             const std::function<std::unique_ptr<ResourcesTreeViewItem> (int)>& create)
{
    struct ByWantedIndex
    {
        static int compareElements (juce::TreeViewItem* a, juce::TreeViewItem* b)
        {
            return static_cast<ResourcesTreeViewItem*> (a)->wantedIndex
                   - static_cast<ResourcesTreeViewItem*> (b)->wantedIndex;
        }
    } order;

    std::unordered_map<juce::String, int> missing;

    // If a name occurs twice, its first index wins and the second adds no child.
    for (int i = 0; i < uniqueNames.size(); ++i)
        missing.try_emplace (uniqueNames[i], i);

    // Backwards, because a removal shifts the children after it down by one.
    for (int i = getNumSubItems(); --i >= 0;)
    {
        auto& child = static_cast<ResourcesTreeViewItem&> (*getSubItem (i));

        if (const auto wanted = missing.extract (child.getUniqueName()))
            child.wantedIndex = wanted.mapped();
        else
            removeSubItem (i);
    }

    for (int index = 0; index < uniqueNames.size(); ++index)
    {
        if (missing.erase (uniqueNames[index]) == 0)
            continue;

        auto child = create (index);
        child->wantedIndex = index;
        // The tree item owns the child from here on.
        addSubItem (child.release());
    }

    sortSubItems (order);
    treeHasChanged();
}

//==============================================================================
// Painting

void ResourcesTreeViewItem::paintItem (juce::Graphics& g, int itemWidth, int itemHeight)
{
    // The tree's own stripes go by the row, and would all flip when a folder above is opened.
    if (!isSelected())
        g.fillAll (juce::Colour (stripeColours[getIndexInParent() % 2]));

    textImage.setColour (juce::Colour (isSelected() ? selectedTextColour : textColour));
    textImage.drawInRect (g, { itemWidth, itemHeight });
    paintTags (g, itemHeight);
}

void ResourcesTreeViewItem::paintTags (juce::Graphics& g, int itemHeight)
{
    constexpr int gapAfterText = 6, side = 8, pitch = 11;

    const auto ids = folders->getTagsOfPath (getUniqueName());
    // The image is measured in pixels: 240 of them at scale 2 are 120 units, which puts the first
    // square at 126.
    auto x = int (float (textImage.getImage().getWidth()) / textImage.getPixelScale()) + gapAfterText;

    for (const auto id : ids)
    {
        if (const auto tag = MvlTagsManager::instance()->getTag (id); tag.id != MvlTagsManager::noTag)
        {
            g.setColour (tag.colour);
            g.fillRect (x, itemHeight / 2 - side / 2, side, side);
            x += pitch;
        }
    }

    // By now x is one pitch past the start of the last square, so the width includes a small
    // margin.
    if (!ids.isEmpty() && x > minimumWidth)
        width = x;
}

void ResourcesTreeViewItem::paintOpenCloseButton (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                                  bool)
{
    const auto& skin = SkinResources::instance();
    (isOpen() ? skin.dirExpand : skin.dirFold)->paint (g, area);
}

//==============================================================================
// Mouse and menu

void ResourcesTreeViewItem::itemClicked (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
        buildMenu().showAt (juce::Desktop::getMousePosition(), false, false, getOwnerView());
    else if (event.mods.isLeftButtonDown() && mightContainSubItems())
        setOpen (!isOpen());
}

agui::PopUpMenu& ResourcesTreeViewItem::buildMenu()
{
    menu = std::make_unique<agui::PopUpMenu>();
    menu->getModel().itemWidth = menuWidth;

    if (offersRefresh())
        menu->addItem (refreshEntry, "Refresh");

    addItemMenuEntries (*menu);

    // The subclass's handler may delete the row, so once it returns true nothing here touches the
    // row again.
    menu->onItemSelected = [this] (int id)
    {
        if (!handleItemMenuResult (id) && id == refreshEntry)
            if (auto* view = getBrowserView())
                view->refresh();
    };

    return *menu;
}

void ResourcesTreeViewItem::itemOpennessChanged (bool isNowOpen)
{
    if (isNowOpen)
        return;

    // A std::function, because the lambda has to call itself to reach rows at every depth.
    const std::function<void (juce::TreeViewItem&)> deselectBelow = [&] (juce::TreeViewItem& row)
    {
        for (int i = 0; i < row.getNumSubItems(); ++i)
        {
            auto& child = *row.getSubItem (i);
            child.setSelected (false, false);
            deselectBelow (child);
        }
    };

    deselectBelow (*this);
}

void ResourcesTreeViewItem::ownerViewChanged (juce::TreeView*)
{
    menu.reset();
}
