/*
 * Lays out a settings row and supplies its reset button. The base constructor makes the caption
 * and the button; the subclass then passes its editor to setEditor(), and resized() divides the
 * width among them. The button and the row follow the same keys separately, so after a reset the
 * editor is refreshed by the section's notification and not by the button.
 */
#include "browser/settings/widgets/WidgetBase.h"

#include "gui/layers/ResetStyleITag.h"

namespace unst
{
ResetButton::ResetButton (SettingsBase& sectionToReset, std::vector<int> keysToReset)
    : section (sectionToReset), keys (std::move (keysToReset))
{
    setTitle ("Reset");
    setITag (miniwl::makeRef<agui::ResetStyleITag> (juce::Colours::white));
    setBackground ({});
    setSize (side, side);

    const auto isDefault = [this] (int key) { return section.isDefault (key); };
    // One key off its default is enough to show the button. With no keys it stays hidden.
    follower.follow (section, keys, [this, isDefault] { setVisible (!std::ranges::all_of (keys, isDefault)); });
}

void ResetButton::clicked()
{
    SettingsBase::ChangeBatch batch (section);

    for (const auto key : keys)
        batch.resetKey (key, true);
}

WidgetBase::WidgetBase (const juce::String& caption, int captionWidth, SettingsBase& section, std::vector<int> keys,
                        ResetMode resetMode)
    : Component (caption),
      settings (section),
      editedKeys (std::move (keys)),
      captionColumnWidth (captionWidth),
      reservesResetColumn (resetMode != ResetMode::noColumn)
{
    if (caption.isNotEmpty())
    {
        captionLabel.setText (caption);
        captionLabel.setJustification (agui::TextJustification::right);
        captionLabel.setTextColour (juce::Colours::white);
        addAndMakeVisible (captionLabel);
    }

    if (resetMode == ResetMode::button)
    {
        resetButton = std::make_unique<ResetButton> (settings, editedKeys);
        // The button has already set its own visibility; addAndMakeVisible() would show it with
        // nothing to reset.
        addChildComponent (*resetButton);
    }
}

void WidgetBase::setEditor (juce::Component& newEditor)
{
    // The subclass's members are destroyed before this base class, so the editor is held by a
    // SafePointer, which then becomes null.
    editor = &newEditor;
    addAndMakeVisible (newEditor);
}

void WidgetBase::resized()
{
    constexpr int captionGap = 5, resetColumnWidth = 20;

    captionLabel.setBounds (0, 0, captionColumnWidth, getHeight());

    if (resetButton != nullptr)
        resetButton->setTopRightPosition (getWidth(), (getHeight() - ResetButton::side) / 2);

    // In a row of 300 with a caption of 100, the editor spans 105 to 280. An empty reset column
    // takes the same 20 pixels, so editors line up with those of rows that have a button.
    if (editor != nullptr)
        editor->setBounds (getLocalBounds()
                               .withTrimmedLeft (captionColumnWidth > 0 ? captionColumnWidth + captionGap : 0)
                               .withTrimmedRight (reservesResetColumn ? resetColumnWidth : 0));
}
} // namespace unst
