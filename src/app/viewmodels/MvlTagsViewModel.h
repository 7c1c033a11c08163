#pragma once

#include "app/stores/MvlTagsManager.h"

/** The tags that one instance's browser has selected, and its way to the tag table. A tag that is removed from the
    table leaves the selection. Message thread. */
class MvlTagsViewModel : public miniwl::MListenerManger, private MvlTagsManager::Listener
{
public:
    class Listener : public virtual miniwl::MListener
    {
    public:
        virtual void selectionChanged (int /*id*/) {}
    };

    MvlTagsViewModel() { table->addListener (this); }
    MvlTagsViewModel (const MvlTagsViewModel&) = delete;
    MvlTagsViewModel& operator= (const MvlTagsViewModel&) = delete;
    ~MvlTagsViewModel() override { table->removeListener (this); }

    void toggleTag (int id);
    bool isSelected (int id) const { return selection.contains (id); }

    /** In the order in which they were selected. */
    const juce::Array<int>& getSelectedTags() const noexcept { return selection; }

    /** See MvlTagsManager. */
    int addTag (const juce::String& name, juce::Colour colour) { return table->addTag (name, colour); }
    bool updateTag (int id, const juce::String& name, juce::Colour colour)
    {
        return table->updateTag (id, name, colour);
    }
    void removeTag (int id) { table->removeTag (id); }
    MvlTagsManager::Tag getTag (int id) const { return table->getTag (id); }
    MvlTagsManager::Table getAllTags() const { return table->getAllTags(); }

private:
    void tagRemoved (int id) override;

    MvlTagsManager::User table;
    juce::Array<int> selection;
};
