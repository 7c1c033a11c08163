/*
 * Looks for the path on disk once, when the row is built, so a folder that comes or goes later
 * shows only in a newly made row.
 */
#include "browser/settings/FilesBrowserPathItem.h"

#include "skin/SkinResources.h"

FilesBrowserPathItem::FilesBrowserPathItem (const juce::String& path) : Component (path)
{
    warningButton.setTitle ("Missing Path");
    warningButton.setITag (SkinResources::instance().makeWarningButtonStyle());
    warningButton.setBackground ({});
    // `exists` is also true for a plain file, so only a path with nothing at its end brings up the
    // warning.
    warningButton.setVisible (!juce::File::createFileWithoutCheckingPath (path).exists());
    addChildComponent (warningButton);

    removeButton.setTitle ("Remove");
    removeButton.setITag (SkinResources::instance().makeClearButtonStyle());
    removeButton.setBackground ({});
    addAndMakeVisible (removeButton);

    text.setText (path);
    text.setTextColour (juce::Colours::white);
    text.getTextImage().setJustification (agui::TextJustification::left);
    addAndMakeVisible (text);
}

void FilesBrowserPathItem::resized()
{
    constexpr int gap = 5;
    auto area = getLocalBounds();

    // The warning's place is kept even while it is hidden, so that the rows line up: at a height
    // of 25 the buttons start at 5 and 35, and the text at 65.
    for (auto* button : { &warningButton, &removeButton })
        button->setBounds (area.removeFromLeft (gap + getHeight()).withTrimmedLeft (gap));

    text.setBounds (area.withTrimmedLeft (gap));
}
