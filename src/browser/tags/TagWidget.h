#pragma once

#include "app/viewmodels/MvlTagsViewModel.h"
#include "core/messaging/MessageAsync.h"
#include "gui/components/BaseComponent.h"
#include "gui/layers/SwitchStateITag.h"
#include "gui/menus/PopUpMenu.h"
#include "gui/text/FreeTypeTextImage.h"

/** The chip of one tag, lit while the tag is selected. A click toggles that, and its menu edits or deletes the tag. */
class TagWidget : public agui::BaseComponent, private miniwl::MessageAsync, private MvlTagsViewModel::Listener
{
public:
    enum MenuEntry
    {
        editEntry = 1,
        deleteEntry = 2
    };

    TagWidget (MvlTagsViewModel& tagsViewModel, const MvlTagsManager::Tag& shownTag);

    int getTagId() const noexcept { return tag.id; }
    int getTextWidth() const noexcept { return textWidth; }

    /** Takes the tag's new name and colour. */
    void setTag (const MvlTagsManager::Tag& shownTag);

    std::function<void()> onEditRequested;

    void paint (juce::Graphics& g) override;

private:
    void onMouseDown (const juce::MouseEvent& event) override;
    void onMouseUp (const juce::MouseEvent& event) override;
    void selectionChanged (int id) override;

    MvlTagsViewModel& model;
    MvlTagsManager::Tag tag;
    agui::PopUpMenu menu;
    miniwl::RefPtr<agui::SwitchStateITag> face;
    FreeTypeTextImage textImage;
    int textWidth = 0;
};
