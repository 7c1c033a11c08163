/*
 * Supplies the fixture with which the browser tests work a real ResourcesTreeContainer by mouse,
 * keyboard and menus. It registers one library folder, builds the browser on a stage and puts the
 * stage in a window. Tests add files, scan the library, open rows and wait for their children,
 * then pick menu entries and answer the dialogs that follow. The folder and cache users give them
 * the stores behind the rows, to compare with what is shown.
 */
#pragma once

#include "browser/ResourcesTreeContainer.h"
#include "browser/tree/ResourcesTreeViewDirItem.h"
#include "processor/MvlProcessor.h"
#include "support/ComponentSearch.h"
#include "support/InputDriver.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

namespace test
{
using Names = std::vector<std::string>;

/** Waits for the foremost dialog, which must have this title, and clicks one of its buttons. */
inline void answerDialog (const juce::String& title, const juce::String& button)
{
    // The safe pointer turns null when the dialog is deleted, which is what the wait below looks
    // for. A failed ASSERT leaves only this function, and the calling test goes on.
    const juce::Component::SafePointer<agui::DialogWindow> dialog (&awaitModal<agui::DialogWindow>());
    ASSERT_EQ (dialog->getName(), title);
    mouse::click (find (*dialog, button));
    ASSERT_TRUE (pumpUntil ([&] { return dialog == nullptr; }));
}

/** The IR browser in a window, above a strip that takes drops, with one IR folder that starts out empty. */
class BrowserTest : public testing::Test
{
protected:
    using Row = ResourcesTreeViewDirItem;

    struct Stage : juce::Component, juce::DragAndDropContainer, juce::DragAndDropTarget
    {
        bool isInterestedInDragSource (const SourceDetails&) override { return true; }
        void itemDropped (const SourceDetails& details) override { dropped = details.description.toString(); }

        juce::String dropped;
    };

    BrowserTest()
    {
        library.createDirectory();
        folders->addPath (library.getFullPathName());
        stage.setSize (400, 400);
        openBrowser();
        window = std::make_unique<TestWindow> (stage);
    }

    void openBrowser()
    {
        browser = std::make_unique<ResourcesTreeContainer> (processor);
        // The stage is 400 high, so a strip of 63 pixels stays free below the browser for drops.
        browser->setBounds (0, 0, 400, 337);
        stage.addAndMakeVisible (*browser);
    }

    /** Makes a file in the library, which holds its own name. */
    juce::File addFile (const juce::String& name) const
    {
        const auto file = library.getChildFile (name);
        // This also creates missing parent folders, so a name such as "Deep/x.wav" works. The text
        // is appended, so adding the same name twice would double the contents.
        file.create();
        file.appendText (name);
        return file;
    }

    juce::String pathOf (const juce::String& name) const { return library.getChildFile (name).getFullPathName(); }
    void scanLibrary() { cache->scanFolders (library.getFullPathName()); }

    ResourcesTreeView& tree() const { return find<ResourcesTreeView> (*browser); }
    ResourcesTreeSerachView& results() const { return find<ResourcesTreeSerachView> (*browser); }
    // The favourites are the first row below the root, and the library, as the first folder added,
    // is the second.
    juce::TreeViewItem& favouritesRow() const { return *tree().getRootItem()->getSubItem (0); }
    juce::TreeViewItem& libraryRow() const { return *tree().getRootItem()->getSubItem (1); }

    static Names namesBelow (const juce::TreeViewItem& row)
    {
        Names names;

        for (int i = 0; i < row.getNumSubItems(); ++i)
            names.push_back (row.getSubItem (i)->getAccessibilityName().toStdString());

        return names;
    }

    static void awaitChildren (const juce::TreeViewItem& row, int count)
    {
        ASSERT_TRUE (pumpUntil ([&] { return row.getNumSubItems() == count; })) << row.getNumSubItems();
        // Messages posted along with the last change are handled too before the caller goes on.
        pumpMessages();
    }

    static void open (juce::TreeViewItem& row, int numChildren)
    {
        row.setOpen (true);
        awaitChildren (row, numChildren);
    }

    /** A place on the screen at the height of a row. */
    static juce::Point<int> at (const juce::TreeViewItem* row, int x = 100)
    {
        return pointIn (*row->getOwnerView(), x, row->getItemPosition (true).getY() + Row::rowHeight / 2);
    }

    static agui::PopUpMenu& showMenu (const juce::TreeViewItem* row)
    {
        mouse::click (at (row), mouse::Button::right);
        return awaitModal<agui::PopUpMenu>();
    }

    static void choose (const juce::TreeViewItem* row, int entry)
    {
        auto* item = showMenu (row).findItem (entry, false);
        ASSERT_NE (item, nullptr) << "the menu has no entry " << entry;
        mouse::click (*item);
    }

    // Members are destroyed from the bottom up: the window goes before the browser and stage it
    // shows, and the browser before the processor it was built with.
    TemporaryDataFolder data;
    const juce::File library = data.file ("IRs");
    MvlProcessor processor;
    MvlTagsViewModel& tags = processor.getViewModel().getTagsViewModel();
    MvlResTreeManager::User folders;
    MvlResTreeCache::User cache;

    Stage stage;
    std::unique_ptr<ResourcesTreeContainer> browser;
    std::unique_ptr<TestWindow> window;
};
} // namespace test
