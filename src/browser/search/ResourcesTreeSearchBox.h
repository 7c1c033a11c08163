#pragma once

#include "gui/buttons/ITagButton.h"
#include "gui/components/ITagComponent.h"
#include "gui/layers/ColorITag.h"

/** The browser's search field. Its icon fades out while it is in use, and a clear button fades in while it has text. */
class ResourcesTreeSearchBox : public agui::BaseComponent
{
public:
    /** The ground of the field, and of the views below it. */
    struct Well : agui::ITagComponent<agui::ColorITag>
    {
        Well();
    };

    ResourcesTreeSearchBox();

    std::function<void (const juce::String&)> onSearchTextChanged;

    void resized() override;

private:
    struct SearchBox : juce::TextEditor
    {
        SearchBox();

        void focusGained (FocusChangeType cause) override;
        void focusLost (FocusChangeType cause) override;

        std::function<void()> onFocusChanged;
    };

    void textChanged();
    void updateIcon();

    Well background;
    agui::ITagContainer icon;
    bool iconIsWanted = true;
    SearchBox field;
    agui::ITagButton clearButton;
};
