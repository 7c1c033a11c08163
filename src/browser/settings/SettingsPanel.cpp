/*
 * Puts four pages on top of each other under a strip of tabs, and shows the one whose index is
 * selected. A click on a tab comes in through the group's callback and a call from code comes in
 * directly, but both end in `selectPage`, which keeps tab and page together. The pages are built
 * with the panel and stay alive while hidden. The two factory resets run only after the user has
 * confirmed them in a dialog.
 */
#include "browser/settings/SettingsPanel.h"

#include "browser/settings/SettingsBehaviorPage.h"
#include "browser/settings/SettingsFileBrowserPage.h"
#include "browser/settings/SettingsGUIPage.h"
#include "browser/settings/SettingsThemesPage.h"
#include "gui/buttons/SwitchButtonGroup.h"
#include "gui/buttons/TextSwitchButton.h"
#include "gui/components/Callbacks.h"
#include "processor/MvlProcessor.h"
#include "skin/dialogs/MessageDialogs.h"

namespace
{
constexpr int panelWidth = 1000, panelHeight = 600, footerFontSize = 13;
constexpr int tabWidth = 100, tabHeight = 30, tabGap = 1;
// In the order of `Page`. A page added to the enum needs a text here too, or its tab would be
// built from a null pointer.
constexpr const char* tabTexts[SettingsPanel::numPages] { "Behavior", "GUI", "Themes", "File Browser" };

void styleTab (agui::TextSwitchButton& tab)
{
    const juce::Colour lit (0xff464646), dark (0xff2d2d2d);

    tab.setCornerSize (0.0f);
    tab.setOutlineThickness (0.0f);
    // The page changes as the mouse goes down, without waiting for the release.
    tab.setTriggeredOnMouseDown (true);
    tab.setStateColours (lit, lit, lit, dark, lit, lit);
}
} // namespace

// Members are initialised in the order of declaration, so `processor` has to stand before the
// pages that take their settings from it.
struct SettingsPanel::Guts
{
    explicit Guts (MvlProcessor& owner) : processor (owner) {}

    MvlProcessor& processor;

    agui::SwitchButtonGroup tabGroup {};
    juce::OwnedArray<agui::TextSwitchButton> tabs {};

    SettingsBehaviorPage behavior { processor.getSettings() };
    SettingsGUIPage gui { processor.getSettings() };
    SettingsThemesPage themes { processor.getSettings() };
    SettingsFileBrowserPage fileBrowser {};
    // The index is the `Page` value, and also that of the tab, since tabs join the group in the
    // same order.
    const std::array<juce::Component*, numPages> pages { &behavior, &gui, &themes, &fileBrowser };

    PushButton resetStateButton { "Factory Reset Default State", 180 };
    PushButton resetSettingsButton { "Factory Reset Settings", 180 };
    PushButton closeButton { "Close", 90 };
};

SettingsPanel::SettingsPanel (MvlProcessor& processor) : Content ("Settings"), guts (std::make_unique<Guts> (processor))
{
    // Clicks on the panel's bare areas pass through to what lies behind, while its children still
    // get theirs.
    setInterceptsMouseClicks (false, true);

    for (int i = 0; i < numPages; ++i)
    {
        auto& tab = *guts->tabs.add (std::make_unique<agui::TextSwitchButton> (tabTexts[i]));
        styleTab (tab);
        // Tab 3 starts at 3 * (100 + 1) = 303.
        tab.setBounds (i * (tabWidth + tabGap), 0, tabWidth, tabHeight);
        guts->tabGroup.addButton (&tab);

        addAndMakeVisible (tab);
        // Added without being made visible: `selectPage` alone decides which page shows.
        addChildComponent (guts->pages[size_t (i)]);
    }

    guts->tabGroup.onSelectionChanged = [this] (int index) { selectPage (index); };

    guts->resetStateButton.onClick = [this]
    {
        confirmThen ("Factory Reset Default State",
                     "Are you sure you want to reset default state to \nfactory default?",
                     &SettingsPanel::resetDefaultState);
    };

    guts->resetSettingsButton.onClick = [this]
    {
        confirmThen ("Factory Reset Settings", "Are you sure you want to reset all settings to \nfactory defaults?",
                     &SettingsPanel::resetSettings);
    };

    guts->closeButton.onClick = [this]
    { DialogTitleWindow::closeEnclosingDialog (this, agui::DialogWindow::resultCancel); };

    for (auto* button : { &guts->resetStateButton, &guts->resetSettingsButton, &guts->closeButton })
    {
        button->getTextImage().setFontSize (footerFontSize);
        addAndMakeVisible (button);
    }

    // Comes last because it calls `resized`, which needs the pages and the footer's buttons in
    // place.
    setSize (panelWidth, panelHeight);
}

// Defined here, where `Guts` is complete, as `std::unique_ptr` needs in order to delete it.
SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::show (juce::Component* parent, agui::DialogWindow::ResultCallback onClosed)
{
    // The panel is kept between showings, so the page that was left open last time has to be put
    // away first.
    selectPage (behaviorPage);
    showTitledDialog (getName(), this, parent, std::move (onClosed), false, true);
}

void SettingsPanel::selectPage (int index)
{
    // A call from code has to move the tab as well. When the group already stands at `index`,
    // there is nothing to move.
    if (guts->tabGroup.getSelectedIndex() != index)
        guts->tabGroup.select (index, false);

    for (int i = 0; i < numPages; ++i)
        guts->pages[size_t (i)]->setVisible (i == index);
}

void SettingsPanel::resized()
{
    constexpr int pageInset = 5, footerHeight = 35, buttonGap = 10;

    auto area = getLocalBounds().withTrimmedTop (tabHeight);
    auto footer = area.removeFromBottom (footerHeight).withTrimmedTop (1).withHeight (PushButton::standardHeight);

    // Hidden pages get their bounds too, so that switching needs no new layout.
    for (auto* page : guts->pages)
        page->setBounds (area.reduced (pageInset, 0));

    // Goes from right to left, so Close is outermost. Each button takes its own width plus the gap
    // and gives the gap back: a strip of 190 leaves 180 again, and a repeated layout does not
    // shrink it.
    for (auto* button : { &guts->closeButton, &guts->resetSettingsButton, &guts->resetStateButton })
        button->setBounds (footer.removeFromRight (button->getWidth() + buttonGap).withTrimmedRight (buttonGap));
}

void SettingsPanel::confirmThen (const juce::String& title, const juce::String& question,
                                 void (SettingsPanel::*action)())
{
    // Any answer other than OK, such as closing the dialog, drops the action. The callback uses
    // `this`, so it is handed over through `whileAlive`.
    const auto onResult = [this, action] (int result)
    {
        if (result == agui::DialogWindow::resultOk)
            (this->*action)();
    };

    showOkCancelDialog (title, question, this, agui::whileAlive (*this, onResult));
}

void SettingsPanel::resetDefaultState()
{
    // Success is silent; only a failed save is reported.
    if (!guts->processor.saveFactoryDefaultPreset())
        showMessageDialog ("Error", "Failed to save file.", this);
}

void SettingsPanel::resetSettings()
{
    guts->processor.getSettings().resetAll (true);
    guts->themes.writeDefaultTheme();
}
