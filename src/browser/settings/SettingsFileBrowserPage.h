/*
 * Shows the folder list as one row component per path, and makes all rows anew at each change
 * instead of patching single ones.
 */
#pragma once

#include "app/stores/MvlResTreeCache.h"
#include "browser/settings/FilesBrowserPathItem.h"
#include "core/messaging/MessageAsync.h"
#include "skin/PushButton.h"
#include "skin/dialogs/FileChoosers.h"

/** The user's IR folders: adding, removing and rescanning them, and finding one that has moved. */
class SettingsFileBrowserPage : public juce::Component,
                                private miniwl::MessageAsync,
                                private MvlResTreeManager::Listener
{
public:
    SettingsFileBrowserPage();
    ~SettingsFileBrowserPage() override;

    /** Does nothing while the page is hidden. */
    void rebuildRows();

    /* Changes that came while the page was hidden were skipped, so it catches up here when shown.
       The new rows also look again whether their folders exist. */
    void visibilityChanged() override { rebuildRows(); }
    void resized() override;

private:
    static constexpr int buttonWidth = 80;

    void pathAdded (const juce::String&) override { rebuildRows(); }
    void pathRemoved (const juce::String&) override { rebuildRows(); }
    void pathsReloaded() override { rebuildRows(); }

    void addFolder (const juce::File& folder);
    void offerToRespecify (const juce::String& missingPath);

    MvlResTreeManager::User folders;
    MvlResTreeCache::User cache;

    juce::Component rowContainer;
    /* Declared after their parent `rowContainer` and thus destroyed before it. The viewport goes
       first, and does not own the container. */
    juce::OwnedArray<FilesBrowserPathItem> rows;
    juce::Viewport viewport;
    PushButton addButton { "Add Path", buttonWidth }, rescanButton { "Rescan", buttonWidth };
    OpenChooser chooser { "Add Path", {}, OpenChooser::Kind::folder };
};
