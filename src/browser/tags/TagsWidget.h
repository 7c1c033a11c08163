#pragma once

#include "browser/tags/TagWidget.h"
#include "gui/buttons/ITagButton.h"
#include "skin/dialogs/TagEditDialogWindow.h"

class MvlProcessor;

/** A chip for each tag, flowing into rows, and a button that adds a tag. Message thread only. */
class TagsWidget : public agui::BaseComponent, private MvlTagsManager::Listener
{
public:
    explicit TagsWidget (MvlProcessor& processor);
    ~TagsWidget() override;

    /** Places the chips and the button for a width, and returns the height that they need. */
    int layoutChips (int width);

    void rebuildChips();

    /** Both come back with a message if the name is another tag's. */
    void showAddTagDialog (juce::Colour colour, const juce::String& name);
    void showEditTagDialog (int id);

    /** The chips have changed, and with them perhaps the height that is needed. */
    std::function<void()> onChipsChanged;

    void resized() override { layoutChips (getWidth()); }

private:
    void tagAdded (int id) override;
    void tagRemoved (int id) override;
    void tagChanged (int id) override;
    void tagsReloaded() override { rebuildChips(); }

    void addChip (const MvlTagsManager::Tag& tag);
    void chipsChanged();
    void reportNameTaken();

    MvlTagsViewModel& model;
    MvlTagsManager::User table;
    std::vector<std::unique_ptr<TagWidget>> chips;
    agui::ITagButton addButton;
    TagEditDialogWindow dialog;
};
