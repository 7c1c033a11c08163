/*
 * Stacks the tag chips above the browser and keeps the lower divider in step with the height that
 * the chips take. A change of the chips runs the layout again, and a change in the missing folders
 * shows or hides the warning button. Both buttons open the same page of the settings dialog.
 */
#include "editor/column/CabinetManager.h"

#include "browser/settings/SettingsPanel.h"
#include "editor/MvlUI.h"
#include "skin/SkinResources.h"

namespace
{
constexpr int margin = 10, buttonSize = 15;
constexpr int upperDividerY = 28, tagsY = 37, tagsToDivider = 7, tagsToBrowser = 18;
constexpr juce::uint32 dividerColour = 0xff24282a;
} // namespace

CabinetManager::CabinetManager (MvlProcessor& processor)
    : background (SkinResources::instance().makePanelBackground()), tags (processor), browser (processor)
{
    background->setCornerRadii ({ 0, 2, 0, 0 });
    addButton (settingsButton, "IR Folders", SkinResources::instance().makeSettingsButtonStyle());
    addButton (warningButton, "Missing IR Folder", SkinResources::instance().makeWarningButtonStyle());

    tags.onChipsChanged = [this] { resized(); };
    addAndMakeVisible (tags);
    addAndMakeVisible (browser);

    folders->addListener (this);
    // Gives the warning button its first state, without waiting for a change to be reported.
    CabinetManager::missingFoldersChanged();
}

CabinetManager::~CabinetManager()
{
    folders->removeListener (this);
}

void CabinetManager::addButton (agui::ITagButton& button, const juce::String& title, const agui::ITagPtr& icon)
{
    button.setTitle (title);
    button.setITag (icon);
    button.setBackground ({});
    button.onClick = [this] { openFileBrowserSettings(); };
    addAndMakeVisible (button);
}

void CabinetManager::openFileBrowserSettings()
{
    // A column outside an editor has no dialog to open, and the click does nothing.
    if (auto* editor = findParentMvlUI (this))
    {
        editor->showSettings();
        editor->getSettingsPanel()->showFileBrowserPage();
    }
}

void CabinetManager::paint (juce::Graphics& g)
{
    background->paintInRect (g, getLocalBounds());
    g.setColour (juce::Colour (dividerColour));

    for (const auto y : { upperDividerY, tags.getBottom() + tagsToDivider })
        g.fillRect (margin, y, getWidth() - 2 * margin, 1);
}

void CabinetManager::resized()
{
    const auto area = getLocalBounds().reduced (margin);

    settingsButton.setBounds (area.withSize (buttonSize, buttonSize));
    warningButton.setBounds (settingsButton.getBounds().withRightX (area.getRight()));
    // layoutChips() gives the height for this width, and has to run before the browser is placed:
    // chips 40 high end at 77, which puts the divider at 84 and the browser at 95.
    tags.setBounds (margin, tagsY, area.getWidth(), tags.layoutChips (area.getWidth()));
    browser.setBounds (area.withTop (tags.getBottom() + tagsToBrowser));
    // The lower divider moves with the chips even when the column's own size stays the same.
    repaint();
}
