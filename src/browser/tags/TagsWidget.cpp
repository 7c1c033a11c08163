/*
 * Shows the tags as wrapping rows of chips with an add button, and runs the dialogs that add and
 * edit tags. The dialogs change the model and leave the chips alone; tagAdded(), tagRemoved() and
 * tagChanged() then bring the chips up to date. Each of these ends in chipsChanged(), which lays
 * out the chips again and tells the owner. A name that the model refuses opens the dialog again,
 * with a message.
 */
#include "browser/tags/TagsWidget.h"

#include "browser/DialogOwner.h"
#include "gui/components/Callbacks.h"
#include "processor/MvlProcessor.h"
#include "skin/SkinResources.h"
#include "skin/dialogs/MessageDialogs.h"

namespace
{
juce::Colour randomColour()
{
    juce::Random random;
    // nextInt() excludes its bound, so a channel lies between 0 and 254.
    const auto channel = [&] { return juce::uint8 (random.nextInt (255)); };
    const auto blue = channel(), green = channel(), red = channel();
    return { red, green, blue };
}
} // namespace

TagsWidget::TagsWidget (MvlProcessor& processor) : model (processor.getViewModel().getTagsViewModel())
{
    addButton.setTitle ("Add Tag");
    addButton.setITag (SkinResources::instance().plusIcon);
    addButton.setBackground (SkinResources::instance().plainButtonBackground);
    addButton.onClick = [this] { showAddTagDialog (randomColour(), {}); };
    addAndMakeVisible (addButton);

    table->addListener (this);
    rebuildChips();
}

TagsWidget::~TagsWidget()
{
    table->removeListener (this);
}

// Places the chips and the button for a width, and returns the height used. With a width of 100
// and texts of 40, 30 and 20, the chips are 50, 40 and 30 wide. Two fit in the first row, at 0 and
// 53; the third would reach 126 and starts a row at y 20. The button joins it at x 85, and the
// result is 35.
int TagsWidget::layoutChips (int width)
{
    constexpr int chipHeight = 15, rowPitch = 20, textPadding = 10, gap = 3;
    int x = 0, y = 0;

    const auto makeRoomFor = [&] (int needed)
    {
        if (x + needed > width)
        {
            x = 0;
            y += rowPitch;
        }
    };

    for (const auto& chip : chips)
    {
        const auto chipWidth = chip->getTextWidth() + textPadding;
        makeRoomFor (chipWidth);
        chip->setBounds (x, y, chipWidth, chipHeight);
        x += chipWidth + gap;
    }

    // The button sits at the right edge of the last row, or in a new row if the chips leave too
    // little space.
    makeRoomFor (gap + chipHeight);
    addButton.setBounds (width - chipHeight, y, chipHeight, chipHeight);
    return addButton.getBottom();
}

//==============================================================================
// Following the table

void TagsWidget::rebuildChips()
{
    chips.clear();

    for (const auto& [id, tag] : model.getAllTags())
        addChip (tag);

    chipsChanged();
}

void TagsWidget::addChip (const MvlTagsManager::Tag& tag)
{
    auto& chip = *chips.emplace_back (std::make_unique<TagWidget> (model, tag));
    // Keeps only the id, so the dialog fetches the name and colour that the tag has when it opens.
    chip.onEditRequested = [this, id = tag.id] { showEditTagDialog (id); };
    addAndMakeVisible (chip);
}

void TagsWidget::chipsChanged()
{
    layoutChips (getWidth());
    agui::callIfSet (onChipsChanged);
}

void TagsWidget::tagAdded (int id)
{
    // Adds a chip only if the model returns the very tag that was asked for.
    if (const auto tag = model.getTag (id); tag.id == id)
        addChip (tag);

    chipsChanged();
}

void TagsWidget::tagRemoved (int id)
{
    std::erase_if (chips, [id] (const auto& chip) { return chip->getTagId() == id; });
    chipsChanged();
}

void TagsWidget::tagChanged (int id)
{
    const auto tag = model.getTag (id);

    for (const auto& chip : chips)
        if (chip->getTagId() == tag.id)
            chip->setTag (tag);

    // A new name can change the chip's width and so move the chips after it.
    chipsChanged();
}

//==============================================================================
// Dialogs

void TagsWidget::showAddTagDialog (juce::Colour colour, const juce::String& name)
{
    const auto onResult = [this] (int result)
    {
        // Only an OK with a refused name goes on from here: addTag() then returns noTag. The
        // dialog opens again with the name and colour just entered, so that the user need not
        // start over.
        if (result != agui::DialogWindow::resultOk
            || model.addTag (dialog.getName(), dialog.getColour()) != MvlTagsManager::noTag)
            return;

        showAddTagDialog (dialog.getColour(), dialog.getName());
        reportNameTaken();
    };

    dialog.show ("Add Tag", colour, name, dialogOwnerFor (*this), agui::whileAlive (*this, onResult));
}

void TagsWidget::showEditTagDialog (int id)
{
    const auto onResult = [this, id] (int result)
    {
        if (result != agui::DialogWindow::resultOk || model.updateTag (id, dialog.getName(), dialog.getColour()))
            return;

        // This reads the tag from the model again, so the dialog opens with the stored name and
        // colour, not with the refused entries.
        showEditTagDialog (id);
        reportNameTaken();
    };

    // The tag may have been removed since the id was captured; then no dialog opens.
    if (const auto tag = model.getTag (id); tag.id != MvlTagsManager::noTag)
        dialog.show ("Edit Tag", tag.colour, tag.name, dialogOwnerFor (*this), agui::whileAlive (*this, onResult));
}

void TagsWidget::reportNameTaken()
{
    showMessageDialog ("Tag Name Exists", "A tag with the same name already exists. Please try a different name.",
                       dialogOwnerFor (*this));
}
