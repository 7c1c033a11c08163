#pragma once

#include "browser/settings/widgets/WidgetBase.h"

/** A page of the settings dialog whose headings and rows stand in columns, at places fixed by its constructor. */
class SettingsPage : public juce::Component
{
protected:
    static constexpr int rowHeight = 20, rowPitch = 24;

    /** Fills the page from the top down. The page owns what is added. */
    class Column
    {
    public:
        Column (SettingsPage& pageToFill, juce::Point<int> topLeft, int width, int captionColumnWidth)
            : page (pageToFill), next (topLeft.x, topLeft.y, width, rowHeight), captionWidth (captionColumnWidth)
        {}

        /** These return the text's area. A heading keeps its distance from what is above and below. */
        juce::Rectangle<int> addHeading (const juce::String& text);
        juce::Rectangle<int> addSubHeading (const juce::String& text);

        /** Adds a row with a reset button. The arguments are those between its caption width and its reset mode. */
        template <typename Row, typename... Arguments>
        Row& addRow (const char* utf8Caption, Arguments&&... arguments)
        {
            return page.place<Row> (takeRow(), juce::String::fromUTF8 (utf8Caption), captionWidth,
                                    std::forward<Arguments> (arguments)..., unst::ResetMode::button);
        }

        /** The area of the next row, for the caller to fill. */
        juce::Rectangle<int> takeRow();

        /** Leaves the small gap that ends a group. */
        void addGap() { next.translate (0, groupGap); }

    private:
        static constexpr int groupGap = 8, sectionGap = 20;

        agui::FreeTypeLabel& addLabel (const juce::String& text);

        SettingsPage& page;
        juce::Rectangle<int> next;
        const int captionWidth;
        bool isEmpty = true;
    };

    /** Creates a child that the page owns. */
    template <typename Child, typename... Arguments>
    Child& place (juce::Rectangle<int> area, Arguments&&... arguments)
    {
        auto child = std::make_unique<Child> (std::forward<Arguments> (arguments)...);
        child->setBounds (area);
        addAndMakeVisible (*child);
        return static_cast<Child&> (*ownedChildren.add (std::move (child)));
    }

private:
    juce::OwnedArray<juce::Component> ownedChildren;
};
