#include "gui/menus/PopUpMenu.h"

#include "gui/components/Callbacks.h"
#include "gui/layers/ArrowITag.h"
#include "gui/layers/ColorITag.h"
#include "gui/windows/WindowScale.h"

#include <algorithm>
#include <utility>

namespace agui
{
namespace
{
ITagPtr makeScrollStripLook (const MenuStyle& style, ArrowITag::Direction direction, juce::Colour arrowColour)
{
    constexpr int arrowWidth = 8, arrowHeight = 4;

    auto arrow = miniwl::makeRef<ArrowITag> (arrowWidth, arrowHeight, direction, arrowColour);
    arrow->setX ((style.itemWidth - arrowWidth) / 2);
    arrow->setY ((style.itemHeight - arrowHeight) / 2);

    auto look = miniwl::makeRef<ColorITag> (style.backgroundColour);
    look->addChild (arrow);
    return look;
}

void setStripEnabled (MouseStateITag& strip, bool enabled)
{
    strip.setMouseState (enabled ? MouseState::normal : MouseState::disabled);
}

void startOnce (TimerFun& timer, int delayMs)
{
    timer.intervalMs = delayMs;
    timer.stopAfterTick = true;
    timer.start();
}
} // namespace

PopUpMenu::PopUpMenu()
{
    upArrow.mouseDownHook = [this] (const juce::MouseEvent&) { scrollBy (-1); };
    downArrow.mouseDownHook = [this] (const juce::MouseEvent&) { scrollBy (1); };
    addChildComponent (upArrow);
    addChildComponent (downArrow);

    closeCountdown.onTick = [this] (TimerFun&) { dismissMenu (false); };
    openCountdown.onTick = [this] (TimerFun&)
    {
        if (auto* item = std::exchange (pendingSubMenu, nullptr))
            openSubMenu (*item);
    };
}

PopUpMenu::~PopUpMenu()
{
    onDismissed = nullptr;
    removeAllItems();
    dismiss();
}

//==============================================================================
// Items

ContentItem* PopUpMenu::addItem (int id, const juce::String& text, std::unique_ptr<PopUpMenu> subMenu,
                                 bool inheritStyle, int index)
{
    return addIconItem (id, text, {}, std::move (subMenu), inheritStyle, index);
}

ContentItem* PopUpMenu::addIconItem (int id, const juce::String& text, ITagPtr icon, std::unique_ptr<PopUpMenu> subMenu,
                                     bool inheritStyle, int index)
{
    const auto item = miniwl::makeRef<ContentItem> (*this, id, text);
    item->icon = std::move (icon);

    if (subMenu != nullptr)
    {
        subMenu->parentItem = item.get();
        subMenu->setOwner (item.get());
        subMenu->model.inheritStyle = inheritStyle;

        if (inheritStyle)
            static_cast<Style&> (subMenu->model) = model;

        item->subMenu = std::move (subMenu);
    }

    insertItem (item, index);

    if (item->icon != nullptr)
        updateIconColumn();

    callIfSet (onMenuChanged);
    return item.get();
}

SeparatorItem* PopUpMenu::addSeparator (int index)
{
    const auto separator = miniwl::makeRef<SeparatorItem> (*this);
    insertItem (separator, index);
    return separator.get();
}

void PopUpMenu::insertItem (ItemPtr item, int index)
{
    // Behind the scroll strips.
    addChildComponent (*item, 0);
    items.insert (juce::isPositiveAndBelow (index, items.size()) ? items.begin() + index : items.end(),
                  std::move (item));

    if (isVisible())
        layOutItems();
}

int PopUpMenu::removeItemsIf (const std::function<bool (MenuItem&)>& shouldRemove)
{
    const auto firstRemoved =
        std::stable_partition (items.begin(), items.end(), [&] (const ItemPtr& item) { return !shouldRemove (*item); });
    const std::vector<ItemPtr> removed (firstRemoved, items.end());
    items.erase (firstRemoved, items.end());

    for (const auto& item : removed)
    {
        if (item == highlightedItem)
            highlightedItem = nullptr;

        if (item == pendingSubMenu)
            pendingSubMenu = nullptr;

        if (auto* subMenu = getSubMenu (item.get()))
            subMenu->dismissMenu (false);

        removeChildComponent (item.get());
        item->menu = nullptr;
    }

    firstVisibleItem = std::min (firstVisibleItem, std::max (0, getNumItems() - 1));

    if (isVisible())
        layOutItems();

    return int (removed.size());
}

int PopUpMenu::removeItems (int id, bool recursive)
{
    auto count = removeItemsIf (
        [id] (MenuItem& item)
        {
            const auto* content = dynamic_cast<ContentItem*> (&item);
            return content != nullptr && content->id == id;
        });

    for (auto* item : contentItems (false))
        if (recursive && item->subMenu != nullptr)
            count += item->subMenu->removeItems (id, true);

    if (count > 0)
        callIfSet (onMenuChanged);

    return count;
}

void PopUpMenu::removeAllItems()
{
    removeItemsIf ([] (MenuItem&) { return true; });
}

void PopUpMenu::clear()
{
    removeAllItems();
    callIfSet (onMenuChanged);
}

std::vector<ContentItem*> PopUpMenu::contentItems (bool recursive) const
{
    std::vector<ContentItem*> found;

    for (const auto& item : items)
    {
        if (auto* content = dynamic_cast<ContentItem*> (item.get()))
        {
            found.push_back (content);

            if (recursive && content->subMenu != nullptr)
                for (auto* nested : content->subMenu->contentItems (true))
                    found.push_back (nested);
        }
    }

    return found;
}

ContentItem* PopUpMenu::findItem (int id, bool recursive) const
{
    for (auto* item : contentItems (recursive))
        if (item->id == id)
            return item;

    return nullptr;
}

PopUpMenu* PopUpMenu::getSubMenu (MenuItem* item)
{
    const auto* content = dynamic_cast<ContentItem*> (item);
    return content != nullptr ? content->subMenu.get() : nullptr;
}

void PopUpMenu::setItemEnabled (int id, bool enabled, bool recursive)
{
    for (auto* item : contentItems (recursive))
        if (item->id == id)
            item->setEnabled (enabled);
}

void PopUpMenu::setItemText (int id, const juce::String& text, bool recursive)
{
    for (auto* item : contentItems (recursive))
        if (item->id == id)
            setItemComponentText (item, text);
}

void PopUpMenu::setItemComponentText (MenuItem* item, const juce::String& text)
{
    if (auto* content = dynamic_cast<ContentItem*> (item))
        setAndRepaint (*content, content->text, text);
}

void PopUpMenu::setTickedIds (std::span<const int> ids)
{
    for (auto* item : contentItems (true))
        setAndRepaint (*item, item->ticked, item->id >= 0 && std::find (ids.begin(), ids.end(), item->id) != ids.end());
}

ContentItem* PopUpMenu::tickItemWithId (int id)
{
    setTickedIds ({ &id, 1 });
    return id >= 0 ? findItem (id, true) : nullptr;
}

bool PopUpMenu::untickAll()
{
    const auto all = contentItems (true);
    const bool anyWasTicked = std::any_of (all.begin(), all.end(), [] (const auto* item) { return item->ticked; });
    setTickedIds ({});
    return anyWasTicked;
}

void PopUpMenu::updateIconColumn()
{
    const auto rows = contentItems (false);
    auto width = 0;

    for (const auto* item : rows)
        width = std::max (width, ContentItem::sizeOf (item->getIcon()).width);

    for (auto* item : rows)
        item->iconColumnWidth = width;
}

//==============================================================================
// Showing and layout

void PopUpMenu::showAt (juce::Point<int> point, bool growUpward, bool growLeftward, juce::Component* owner)
{
    showBeside (point.x, point.x, point.y, point.y, growUpward, growLeftward, owner);
}

void PopUpMenu::showBeside (int startX, int endX, int startY, int endY, bool growUpward, bool growLeftward,
                            juce::Component* owner)
{
    model.growUpward = growUpward;
    model.growLeftward = growLeftward;

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint ({ startX, startY }))
        showInArea ({ startX, endX, growLeftward }, { startY, endY, growUpward }, display->userArea, owner);
}

void PopUpMenu::showInArea (MenuAnchor horizontal, MenuAnchor vertical, juce::Rectangle<int> areaOnScreen,
                            juce::Component* owner)
{
    const auto scale = scaleToMatch (owner);
    const auto area = (areaOnScreen.toFloat() / scale).getSmallestIntegerContainer();

    for (auto* coordinate : { &horizontal.start, &horizontal.end, &vertical.start, &vertical.end })
        *coordinate = int (float (*coordinate) / scale);

    setScaleFactor (scale);
    scaleSource = owner;
    screenArea = areaOnScreen;
    pointerWhenShown = juce::Desktop::getMousePosition();
    ignoreNextMouseUp = true;
    firstVisibleItem = 0;
    scrolling = naturalHeight() > area.getHeight();

    for (const auto& item : items)
        item->setVisible (false);

    setSize (2 * model.margin + model.itemWidth, std::min (naturalHeight(), area.getHeight()));
    updateIconColumn();
    setUpScrollStrips();
    layOutItems();
    showAt (placeMenu (horizontal, vertical, getWidth(), getHeight(),
                       model.constrainToArea ? std::optional (area) : std::nullopt),
            owner);
}

int PopUpMenu::heightOf (const MenuItem& item) const
{
    return dynamic_cast<const SeparatorItem*> (&item) != nullptr ? model.separatorHeight : model.itemHeight;
}

int PopUpMenu::naturalHeight() const
{
    auto height = 2 * model.margin - model.itemGap;

    for (const auto& item : items)
        height += heightOf (*item) + model.itemGap;

    return height;
}

void PopUpMenu::setUpScrollStrips()
{
    const auto setUp = [this] (ScrollStrip& strip, ArrowITag::Direction direction, int y)
    {
        strip.setNormalTag (makeScrollStripLook (model, direction, juce::Colours::white));
        strip.setDisabledTag (makeScrollStripLook (model, direction, juce::Colours::white.darker (0.8f).darker (0.8f)));
        strip.setBounds (0, y, getWidth(), model.itemHeight);
        strip.setVisible (scrolling);
    };

    setUp (upArrow, ArrowITag::Direction::up, 0);
    setUp (downArrow, ArrowITag::Direction::down, getHeight() - model.itemHeight);
}

void PopUpMenu::layOutItems()
{
    // The lower strip goes by the previous pass: the extra step that this allows uncovers the row beneath it.
    setStripEnabled (upArrow, firstVisibleItem > 0);
    setStripEnabled (downArrow, !items.empty() && !items.back()->isVisible());

    auto y = model.margin + (scrolling ? model.itemHeight + model.itemGap : 0);

    for (int i = 0; i < getNumItems(); ++i)
    {
        auto& item = *getItem (i);
        item.setVisible (i >= firstVisibleItem && !(scrolling && y + model.itemHeight > getHeight()));

        if (item.isVisible())
        {
            item.setBounds (model.margin, y, model.itemWidth, heightOf (item));
            y = item.getBottom() + model.itemGap;
        }
    }
}

void PopUpMenu::scrollBy (int numItems)
{
    if (!scrolling || (numItems < 0 ? upArrow : downArrow).isDisabledState())
        return;

    firstVisibleItem = std::clamp (firstVisibleItem + numItems, 0, std::max (0, getNumItems() - 1));
    layOutItems();
}

void PopUpMenu::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();

    g.setColour (model.backgroundColour);
    g.fillRoundedRectangle (area, model.cornerRadius);
    g.setColour (model.borderColour);
    g.drawRoundedRectangle (area, model.cornerRadius, 1.0f);
}

void PopUpMenu::dismissMenu (bool alsoParents)
{
    auto& outermost = alsoParents ? getRootMenu() : *this;

    runWhileAlive (
        outermost, [&] { outermost.dismissSubMenus(); }, [&] { outermost.dismiss(); });
}

void PopUpMenu::visibilityChanged()
{
    if (isVisible())
        return;

    ignoreNextMouseUp = false;
    pendingSubMenu = nullptr;
    closeCountdown.stop();

    runWhileAlive (
        *this, [this] { callIfSet (onDismissed); }, [this] { setHighlightedItem (nullptr); },
        [this] { dismissSubMenus(); });
}

//==============================================================================
// Pointing

MenuItem* PopUpMenu::itemAt (juce::Point<int> screenPosition) const
{
    const auto position = getLocalPoint (nullptr, screenPosition);

    // Rows that have scrolled out keep their bounds, and the last row lies under the lower strip.
    for (const auto& item : items)
        if (item->isVisible() && item->getBounds().contains (position))
            return scrolling && downArrow.getBounds().contains (position) ? nullptr : item.get();

    return nullptr;
}

void PopUpMenu::setHighlightedItem (MenuItem* item)
{
    const ItemPtr previous (std::exchange (highlightedItem, item));

    if (previous == item)
        return;

    if (previous != nullptr)
        previous->unhighlighted();

    if (highlightedItem != nullptr)
        highlightedItem->highlighted();
}

void PopUpMenu::mouseEnter (const juce::MouseEvent& event)
{
    // A pointer that jumps in sends no move.
    mouseMove (event);
}

void PopUpMenu::mouseExit (const juce::MouseEvent& event)
{
    setHighlightedItem (nullptr);

    // Without a delay the next move decides, since the pointer may be on its way back to the parent item.
    if (parentItem != nullptr && isVisible() && model.subMenuCloseDelay > 0)
        updateCloseCountdown (event.getScreenPosition());
}

void PopUpMenu::mouseMove (const juce::MouseEvent& event)
{
    if (!isVisible() || isOnScrollStrip (event))
        return;

    const auto position = event.getScreenPosition();

    // A window that appears, moves or changes anywhere sends a move of a pointer that may not have moved at all: one
    // that the menu has opened under points at nothing yet.
    if (pointerWhenShown.has_value())
    {
        if (position == *pointerWhenShown)
            return;

        pointerWhenShown.reset();
    }

    ignoreNextMouseUp = false;

    if (getScreenBounds().contains (position))
        setHighlightedItem (itemAt (position));

    if (parentItem != nullptr)
        updateCloseCountdown (position);
}

void PopUpMenu::mouseDown (const juce::MouseEvent& event)
{
    if (isPartOfPopUp (event.eventComponent))
        ignoreNextMouseUp = false;
    else if (isOutsideClick (event))
        dismissMenu (true);
}

void PopUpMenu::mouseUp (const juce::MouseEvent& event)
{
    if (!isVisible() || isOnScrollStrip (event) || std::exchange (ignoreNextMouseUp, false)
        || !event.mods.isLeftButtonDown())
        return;

    const ItemPtr item (itemAt (event.getScreenPosition()));

    if (item == nullptr || !item->isEnabled())
        return;

    dismissMenu (true);

    // Closing calls back too, and may have taken the item away.
    if (item->menu != nullptr)
        item->triggered();
}

void PopUpMenu::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    scrollBy (wheel.deltaY >= 0.0f ? -1 : 1);
    setHighlightedItem (itemAt (event.getScreenPosition()));
}

//==============================================================================
// Sub-menus

void PopUpMenu::requestSubMenu (ContentItem& item)
{
    item.subMenu->closeCountdown.stop();

    if (model.subMenuOpenDelay == 0)
        return openSubMenu (item);

    pendingSubMenu = &item;
    startOnce (openCountdown, model.subMenuOpenDelay);
}

void PopUpMenu::openSubMenu (ContentItem& item)
{
    dismissSubMenus (&item);
    auto& subMenu = *item.subMenu;

    if (subMenu.model.inheritStyle)
        static_cast<Style&> (subMenu.model) = model;

    subMenu.onItemSelected = onItemSelected;
    subMenu.model.onItemTriggered = model.onItemTriggered;

    const auto row = localAreaToGlobal (item.getBounds().expanded (model.margin, model.itemGap));
    subMenu.showInArea ({ row.getRight(), row.getX(), subMenu.model.growLeftward },
                        { row.getY(), row.getBottom(), subMenu.model.growUpward }, screenArea, scaleSource);
}

void PopUpMenu::dismissSubMenus (const ContentItem* except)
{
    // A copy, because a sub-menu's onDismissed may change the items or destroy this menu.
    for (const auto& item : std::vector (items))
        if (auto* subMenu = getSubMenu (item.get()); subMenu != nullptr && item != except && subMenu->isVisible())
            subMenu->dismissMenu (false);
}

bool PopUpMenu::chainContains (juce::Point<int> screenPosition) const
{
    const auto subMenuContains = [&] (const ItemPtr& item)
    {
        const auto* subMenu = getSubMenu (item.get());
        return subMenu != nullptr && subMenu->chainContains (screenPosition);
    };

    return isVisible()
           && (getScreenBounds().contains (screenPosition)
               || std::any_of (items.begin(), items.end(), subMenuContains));
}

void PopUpMenu::updateCloseCountdown (juce::Point<int> screenPosition)
{
    if (chainContains (screenPosition) || parentItem->isHighlighted || isCurrentlyBlockedByAnotherModalComponent())
        closeCountdown.stop();
    else if (!closeCountdown.isTimerRunning())
        closeAfter (model.subMenuCloseDelay);
}

void PopUpMenu::closeAfter (int delayMs)
{
    if (delayMs == 0)
        dismissMenu (false);
    else
        startOnce (closeCountdown, delayMs);
}
} // namespace agui
