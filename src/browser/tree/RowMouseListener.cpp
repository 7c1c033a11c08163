/*
 * Handles presses, releases and drags on the rows of a tree view. A press left of the open/close
 * button selects and clicks the row at once, unless the row is already selected; then the
 * selection waits for the release. A drag is tried once per press. Two flags carry this from one
 * event to the next, and each press resets them.
 */
#include "browser/tree/RowMouseListener.h"

#include "browser/tree/ResourcesTreeViewItem.h"

RowMouseListener::RowMouseListener (juce::TreeView& treeView) : view (treeView)
{
    // The second argument asks for the events of nested components too, so positions have to be
    // converted to the view before use.
    view.getViewport()->getViewedComponent()->addMouseListener (this, true);
}

RowMouseListener::~RowMouseListener()
{
    dragSource.reset();
    view.getViewport()->getViewedComponent()->removeMouseListener (this);
}

juce::TreeViewItem* RowMouseListener::pressedRow (const juce::MouseEvent& event) const
{
    // Goes by where the button went down, so a release or a drag concerns the pressed row even if
    // the pointer has moved on.
    return view.isEnabled() ? view.getItemAt (event.getEventRelativeTo (&view).getMouseDownY()) : nullptr;
}

void RowMouseListener::mouseDown (const juce::MouseEvent& event)
{
    selectsOnRelease = dragHasBegun = false;
    auto* row = pressedRow (event);

    if (row == nullptr)
        return;

    const auto buttonWidth = row->mightContainSubItems() ? view.getIndentSize() : 0;

    // With the row's content at x = 60 and an indent of 20, only presses left of 40 go on; the
    // others are left to the tree itself.
    if (event.getEventRelativeTo (&view).x >= row->getItemPosition (true).getX() - buttonWidth)
        return;

    // A selection survives the press, so that it can be the subject of a menu.
    if (row->isSelected())
        selectsOnRelease = !event.mods.isPopupMenu();
    else
        select (*row, event.mods);

    row->itemClicked (event);
}

void RowMouseListener::mouseUp (const juce::MouseEvent& event)
{
    // The flag is cleared whatever happens, but a press that turned into a drag leaves the
    // selection as it was.
    if (std::exchange (selectsOnRelease, false) && event.mouseWasClicked())
        if (auto* row = pressedRow (event))
            select (*row, event.mods);
}

void RowMouseListener::mouseDrag (const juce::MouseEvent& event)
{
    constexpr int dragThreshold = 5;
    constexpr float imageScale = 2.0f, imageOpacity = 0.6f;

    // The exchange comes last, so that movement below the threshold does not use up the press's
    // one attempt.
    if (event.getDistanceFromDragStart() < dragThreshold || event.mods.isPopupMenu()
        || std::exchange (dragHasBegun, true))
        return;

    const auto* row = dynamic_cast<ResourcesTreeViewItem*> (pressedRow (event));
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&view);

    if (row == nullptr || container == nullptr || row->getDragPath().isEmpty())
        return;

    const auto area = row->getItemPosition (true).withHeight (row->getItemHeight());
    auto image = view.createComponentSnapshot (area, true, imageScale);
    image.multiplyAllAlphas (imageOpacity);

    // Keeps the image under the pointer as it was grabbed: a row at (40, 100) pressed at (90, 108)
    // gives (-50, -8).
    const auto offset = area.getPosition() - event.getEventRelativeTo (&view).getMouseDownPosition();
    container->startDragging (row->getDragPath(), &renewDragSource(), { image, imageScale }, false, &offset,
                              &event.source);
}

juce::Component& RowMouseListener::renewDragSource()
{
    dragSource = std::make_unique<juce::Component>();
    dragSource->setInterceptsMouseClicks (false, false);
    dragSource->setBounds (view.getLocalBounds());
    view.addChildComponent (*dragSource);
    return *dragSource;
}

void RowMouseListener::select (juce::TreeViewItem& row, juce::ModifierKeys modifiers)
{
    if (modifiers.isShiftDown() && view.getNumSelectedItems() > 0)
        extendSelectionTo (row);
    else if (modifiers.isCommandDown())
        row.setSelected (!row.isSelected(), false);
    else
        row.setSelected (true, true);
}

void RowMouseListener::extendSelectionTo (const juce::TreeViewItem& row)
{
    const auto first = view.getSelectedItem (0)->getRowNumberInTree();
    const auto last = view.getSelectedItem (view.getNumSelectedItems() - 1)->getRowNumberInTree();
    const auto clicked = row.getRowNumberInTree();
    // With rows 3 to 7 selected, a click on 10 adds 7 to 10, and a click on 1 adds 1 to 3. Both
    // ends count, hence the <= below.
    const auto range = juce::Range<int>::between (clicked, clicked < last ? first : last);

    for (auto number = range.getStart(); number <= range.getEnd(); ++number)
        if (auto* item = view.getItemOnRow (number))
            item->setSelected (true, false);
}
