/*
 * Drives the browser column of a real editor window with simulated mouse and keyboard input, then
 * checks the processor, the tree and the settings dialog. The fixture writes three folders of
 * impulse responses, then registers, tags and scans them before a test starts, so that tests can
 * address rows by index. Loading, opening and searching finish while messages are pumped, so
 * results are awaited with pumpUntil instead of being read straight after the input.
 */
#include "browser/settings/SettingsBehaviorPage.h"
#include "browser/settings/SettingsFileBrowserPage.h"
#include "browser/settings/SettingsPanel.h"
#include "browser/tree/ResourcesTreeViewDirItem.h"
#include "cabinet/slots/GuitarIRLoaderGroup.h"
#include "editor/EditorTest.h"
#include "editor/column/CabinetManager.h"

namespace test
{
/** The editor with a small, tagged library in its browser. */
class ColumnTest : public EditorTest
{
protected:
    ColumnTest()
    {
        const auto bright = tags.addTag ("Bright", juce::Colour (0xffe8c547));
        const auto highGain = tags.addTag ("High Gain", juce::Colour (0xffd1495b));
        tags.addTag ("Vintage", juce::Colour (0xff3f88c5));

        // The first four characters of the folder name start each file name, so "4x12 Closed Back"
        // and "Cone" give "4x12 Closed Back/4x12 Cone.wav", the path that is tagged and made a
        // favourite below.
        for (const juce::String cabinet : { "1x12 Open Back", "2x12 Alnico", "4x12 Closed Back" })
            for (const juce::String take : { "Cap Edge", "Cone", "Ribbon Close", "Room 2", "Room 10" })
                writeIr (cabinet + "/" + cabinet.substring (0, 4) + " " + take + ".wav");

        folders->addPath (data.path ("IRs"));
        folders->addTagsToPath (data.path ("IRs/4x12 Closed Back/4x12 Cone.wav"), { bright, highGain });
        folders->addFavoritePath (data.path ("IRs/4x12 Closed Back/4x12 Cone.wav"), true);
        MvlResTreeCache::User()->scanFolders ({ juce::String (data.path ("IRs")) });
    }

    // The index must name an existing child. Messages are pumped once more after the children have
    // appeared, so that positions read from the row afterwards are up to date.
    static juce::TreeViewItem& openChild (const juce::TreeViewItem& parent, int index)
    {
        auto& row = *parent.getSubItem (index);
        row.setOpen (true);
        EXPECT_TRUE (pumpUntil ([&] { return row.getNumSubItems() > 0; }));
        pumpMessages();
        return row;
    }

    CabinetManager& column() const { return find<CabinetManager> (*editor); }
    ResourcesTreeView& tree() const { return find<ResourcesTreeView> (column()); }

    juce::Point<int> placeOf (const juce::TreeViewItem* row) const
    {
        // The position is relative to the visible top of the tree, so it holds only until a row
        // above is opened or the tree scrolls.
        return pointIn (tree(), 100, row->getItemPosition (true).getY() + 10);
    }

    MvlResTreeManager::User folders;
    // Members are initialised after the EditorTest base, so the processor exists when this
    // reference is taken.
    MvlTagsViewModel& tags = processor.getViewModel().getTagsViewModel();
};

TEST_F (ColumnTest, TheBrowserMakesRoomForMoreTags)
{
    auto& browser = find<ResourcesTreeContainer> (column());
    EXPECT_EQ (browser.getBounds(), juce::Rectangle (10, 70, 392, 679));

    tags.addTag ("A tag whose long name needs a row of its own", juce::Colours::green);
    // The new tag row takes 20 pixels from the top of the browser, while its lower edge stays at
    // 70 + 679 = 90 + 659 = 749.
    EXPECT_EQ (browser.getBounds(), juce::Rectangle (10, 90, 392, 659));
}

TEST_F (ColumnTest, AFileDraggedOntoASlotIsLoadedThere)
{
    // This first row has to be the favourite from the constructor, since the check below names
    // that file.
    const auto from = placeOf (openChild (*tree().getRootItem(), 0).getSubItem (0));
    mouse::drag (from, at (520, 246) - from);

    ASSERT_TRUE (pumpUntil ([&] { return processor.canUndo(); }));
    EXPECT_EQ (processor.getIrGroup().getLoader (2)->irProcessorChain().getFile(),
               data.file ("IRs/4x12 Closed Back/4x12 Cone.wav"));
}

TEST_F (ColumnTest, ASlotFollowsItsRenamedFileAndStaysOnOrOff)
{
    const auto file = writeIr ("Old.wav");
    const auto power = [&] (int slot) { return processor.getIrSlotParam (slot, er3::SlotParam::enabled); };

    // Both slots hold the same file and differ only in their power switch, so one rename has to
    // reach both without touching either switch.
    controller.loadCabinetIr (0, file);
    controller.loadCabinetIr (1, file);
    power (1)->setBool (false);
    processor.getViewModel().getTreeViewModel().renameFile (file, "New");
    ASSERT_TRUE (pumpUntil ([&] { return controller.backgroundLoadsUnderway() == 0; }));

    for (const auto slot : { 0, 1 })
    {
        EXPECT_EQ (processor.getIrGroup().getLoader (slot)->irProcessorChain().getFile(), data.file ("IRs/New.wav"));
        EXPECT_EQ (power (slot)->isOn(), slot == 0);
    }
}

TEST_F (ColumnTest, AFileIsTaggedFromItsMenuAndFoundByItsTag)
{
    openChild (*tree().getRootItem(), 0);
    const auto& cabinet = openChild (openChild (*tree().getRootItem(), 1), 2);

    mouse::click (placeOf (cabinet.getSubItem (2)), mouse::Button::right);
    auto& tagsEntry = *awaitModal<agui::PopUpMenu>().findItem (ResourcesTreeViewDirItem::tagsEntry, false);
    // The pointer arrives beside the centre and then moves on, so the entry gets a movement within
    // its bounds before its submenu is awaited.
    mouse::moveTo (centreOf (tagsEntry).translated (-5, 0));
    mouse::moveTo (centreOf (tagsEntry));
    ASSERT_TRUE (pumpUntil ([&] { return tagsEntry.subMenu->isVisible(); }));
    screenshot ("browser_menu");
    mouse::click (*tagsEntry.subMenu->getItem (1));

    mouse::click (find (column(), "High Gain"));
    mouse::click (find<juce::TextEditor> (column()));
    keyboard::type ("4x12");

    const auto& results = find<ResourcesTreeSerachView> (column());
    // Two rows are the file tagged by the constructor and the one tagged here. The text is checked
    // too, because both are 4x12 files and the tag alone could already give two rows.
    EXPECT_TRUE (pumpUntil ([&] { return results.getSearchText() == "4x12" && results.getNumRowsInTree() == 2; }));
    screenshot ("browser_search");
}

TEST_F (ColumnTest, TheSettingsOpenOnTheFoldersFromTheColumnAndOtherwiseOnTheFirstPage)
{
    auto& panel = *editor->getSettingsPanel();
    // No such folder is created on disk, so the page also has a missing one to list.
    folders->addPath (data.path ("Unplugged drive"));
    processor.getSettings().changeInt (MvlSettings::knobDoubleClickAction, 1, true);
    processor.getSettings().changeFloat (MvlSettings::irFillAlpha, 0.4f, true);

    mouse::click (find (column(), "IR Folders"));
    awaitModal<agui::DialogWindow>();
    EXPECT_TRUE (find<SettingsFileBrowserPage> (panel).isShowing());

    for (const auto page : { 0, 1, 2, 3 })
    {
        mouse::click (pointIn (panel, 50 + 101 * page, 15));
        screenshot ("settings_" + juce::String (page));
        EXPECT_EQ (find<SettingsBehaviorPage> (panel).isVisible(), page == SettingsPanel::behaviorPage);
    }

    mouse::click (find (panel, "Close"));
    ASSERT_TRUE (awaitNoModal());

    // The loop left the last page in front, and opening without a target must still lead to the
    // behaviour page.
    editor->showSettings();
    awaitModal<agui::DialogWindow>();
    EXPECT_TRUE (find<SettingsBehaviorPage> (panel).isShowing());

    mouse::click (find (panel, "Factory Reset Settings"));
    // The dialog has not been closed by hand here, and nothing modal may outlast the editor.
    closeEditor();
    EXPECT_TRUE (awaitNoModal());
}
} // namespace test
