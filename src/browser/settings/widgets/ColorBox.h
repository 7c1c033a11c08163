#pragma once

#include "browser/settings/widgets/KeyFollower.h"
#include "gui/components/BaseComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace unst
{
/** The swatch of a colour key. A click opens a selector, whose every change is stored at once. */
class ColorBox : public agui::BaseComponent, private juce::ChangeListener
{
public:
    ColorBox (SettingsBase& sectionToEdit, int colourKey, bool showAlpha);

    void paint (juce::Graphics& g) override;

private:
    void onMouseUp (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void createSelector();
    void showStoredColour();

    SettingsBase& section;
    const int key;
    const bool hasAlpha;
    const agui::ITagPtr frame;
    juce::Colour shownColour;
    KeyFollower follower;

    // Made at the first click, since a page has dozens of boxes. Its call-out closes when it is destroyed.
    std::unique_ptr<juce::ColourSelector> selector;
};
} // namespace unst
