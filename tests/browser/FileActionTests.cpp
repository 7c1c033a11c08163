/*
 * Exercises the file actions of the browser's row menus: rename, delete, favourite, tag and
 * reveal. The fixture sets up three files with known favourites and a tag, and opens both parent
 * rows. Tests then choose an entry, answer its dialogs and compare the disk, the folder store, the
 * cache and the visible rows, which must all agree. Each file contains the name it was created
 * with, so it can be recognised after a rename or in the trash.
 */
#include "browser/BrowserTest.h"
#include "support/StubPrograms.h"

using testing::ElementsAre;

namespace test
{
/** The library holds a.wav, b.wav and c.wav; a.wav and b.wav are favourites, and a.wav is tagged. */
class FileActionTest : public BrowserTest
{
protected:
    FileActionTest()
    {
        for (const auto* name : { "a.wav", "b.wav", "c.wav" })
            addFile (name);

        scanLibrary();
        folders->addFavoritePath (pathOf ("a.wav"), true);
        folders->addFavoritePath (pathOf ("b.wav"), true);
        folders->addTagsToPath (pathOf ("a.wav"), { tag });
        // The numbers are the rows to wait for: two favourites and three files.
        open (favouritesRow(), 2);
        open (libraryRow(), 3);
    }

    static void enterName (const juce::String& name)
    {
        // This replaces the whole text of the field, whatever name it offered.
        find<juce::TextEditor> (awaitModal<agui::DialogWindow>()).setText (name);
        answerDialog ("Edit Filename", "OK");
    }

    Names cachedNames() const
    {
        Names names;

        for (const auto& [path, node] : cache->getNodeTable().at (library.getFullPathName()).children)
            names.push_back (juce::File (path).getFileName().toStdString());

        return names;
    }

    // Checks that the file made as a.wav now has this name everywhere, and that b.wav and c.wav
    // are untouched. Called with "a.wav", it shows that nothing has changed.
    void expectEverythingUnder (const std::string& name)
    {
        EXPECT_EQ (library.getChildFile (name).loadFileAsString(), "a.wav");
        // Still three files, so the rename left no copy behind and replaced no other file.
        EXPECT_EQ (library.getNumberOfChildFiles (juce::File::findFiles), 3);
        EXPECT_EQ (folders->getPathsWithTags ({ tag }), juce::StringArray (pathOf (name)));
        EXPECT_THAT (namesBelow (favouritesRow()), ElementsAre (name, "b.wav"));
        EXPECT_THAT (cachedNames(), testing::UnorderedElementsAre (name, "b.wav", "c.wav"));
    }

    // Initialised before the constructor body runs, which already puts this tag on a.wav.
    const int tag = tags.addTag ("bright", juce::Colours::red);
    // The trash is found through XDG_DATA_HOME, so deleted files land in share/Trash inside the
    // test's own folder.
    const ScopedEnvironment trashHome { "XDG_DATA_HOME", data.path ("share") };
};

TEST_F (FileActionTest, ARenamedFileKeepsItsTagsItsFavouriteAndItsRows)
{
    choose (favouritesRow().getSubItem (0), Row::renameEntry);
    awaitModal<agui::DialogWindow>();
    keyboard::type ("z.wav");
    answerDialog ("Edit Filename", "OK");

    // The extension is added to whatever is typed, even if that already ends in it.
    expectEverythingUnder ("z.wav.wav");
    // The renamed row keeps its place; the list is not sorted again.
    EXPECT_THAT (namesBelow (libraryRow()), ElementsAre ("z.wav.wav", "b.wav", "c.wav"));
}

TEST_F (FileActionTest, ARenameCompletesAfterItsRowHasGone)
{
    choose (libraryRow().getSubItem (0), Row::renameEntry);
    awaitModal<agui::DialogWindow>();
    // This replaces the rows while the dialog is open, so the rename has to finish without the row
    // that began it.
    tree().rebuildRoots();
    enterName ("~z");

    // The path is joined by hand because getChildFile would take a name that starts with a tilde
    // for an absolute path.
    EXPECT_TRUE (folders->isFavorite (library.getFullPathName() + "/~z.wav"));
    EXPECT_TRUE (folders->pathHasTag (library.getFullPathName() + "/~z.wav", tag));
    EXPECT_THAT (cachedNames(), ElementsAre ("b.wav", "c.wav", "~z.wav"));
}

TEST_F (FileActionTest, ANameThatIsTakenOrLeavesTheFolderIsRefusedAndOfferedAgain)
{
    choose (libraryRow().getSubItem (0), Row::renameEntry);

    // "b" becomes b.wav, which exists. The others climb out of the folder, consist of an extension
    // alone, or are an absolute path.
    for (const auto& [name, complaint] : { std::pair<juce::String, juce::String> ("b", "Filename Exists"),
                                           { "../x", "Rename Failed" },
                                           { ".wav", "Rename Failed" },
                                           { data.path ("x"), "Rename Failed" } })
    {
        enterName (name);
        answerDialog (complaint, "OK");
        // The name dialog comes back with the refused text still in it, so the next round can type
        // without opening the menu again.
        EXPECT_EQ (find<juce::TextEditor> (awaitModal<agui::DialogWindow>()).getText(), name);
    }

    answerDialog ("Edit Filename", "Cancel");
    expectEverythingUnder ("a.wav");
}

TEST_F (FileActionTest, ADeletedFavouriteGoesToTheTrashAndLeavesNothingBehind)
{
    choose (favouritesRow().getSubItem (0), Row::deleteEntry);
    answerDialog ("Delete File", "No");
    expectEverythingUnder ("a.wav");

    choose (favouritesRow().getSubItem (0), Row::deleteEntry);
    answerDialog ("Delete File", "Yes");

    // The trash keeps the file under files and a note of its original path under info, with the
    // same name plus .trashinfo.
    EXPECT_EQ (data.file ("share/Trash/files/a.wav").loadFileAsString(), "a.wav");
    EXPECT_TRUE (data.file ("share/Trash/info/a.wav.trashinfo").loadFileAsString().contains (pathOf ("a.wav")));
    EXPECT_THAT (namesBelow (favouritesRow()), ElementsAre ("b.wav"));
    EXPECT_THAT (namesBelow (libraryRow()), ElementsAre ("b.wav", "c.wav"));
    EXPECT_TRUE (folders->getPathsWithTags ({ tag }).isEmpty());
}

TEST_F (FileActionTest, AFileIsRenamedAndDeletedFromTheSearchResultsToo)
{
    mouse::click (find<juce::TextEditor> (*browser));
    keyboard::type ("c");
    ASSERT_TRUE (pumpUntil ([&] { return results().isVisible() && results().getRootItem()->getNumSubItems() == 1; }));

    choose (results().getRootItem()->getSubItem (0), Row::renameEntry);
    enterName ("d");
    // The row stays although "d.wav" no longer contains the "c" searched for.
    EXPECT_THAT (namesBelow (*results().getRootItem()), ElementsAre ("d.wav"));
    EXPECT_THAT (namesBelow (libraryRow()), ElementsAre ("a.wav", "b.wav", "d.wav"));

    choose (results().getRootItem()->getSubItem (0), Row::deleteEntry);
    answerDialog ("Delete File", "Yes");
    EXPECT_EQ (results().getRootItem()->getNumSubItems(), 0);
    EXPECT_THAT (namesBelow (libraryRow()), ElementsAre ("a.wav", "b.wav"));
    EXPECT_EQ (data.file ("share/Trash/files/d.wav").loadFileAsString(), "c.wav");
}

TEST_F (FileActionTest, WithoutATrashTheUserIsToldAndNothingChanges)
{
    // A plain file stands where the trash folder belongs, so the folder cannot be made and the
    // move fails.
    data.file ("share/Trash").create();
    choose (libraryRow().getSubItem (0), Row::deleteEntry);
    answerDialog ("Delete File", "Yes");
    answerDialog ("Delete Failed", "OK");

    expectEverythingUnder ("a.wav");
    EXPECT_EQ (libraryRow().getNumSubItems(), 3);
}

TEST_F (FileActionTest, ClosingTheBrowserWithADialogOpenDoesNothingToTheFile)
{
    choose (libraryRow().getSubItem (0), Row::deleteEntry);
    awaitModal<agui::DialogWindow>();
    // The dialog outlives the browser that opened it, so its Yes arrives when there is nothing
    // left to act on it.
    browser.reset();
    answerDialog ("Delete File", "Yes");

    EXPECT_TRUE (library.getChildFile ("a.wav").exists());
}

TEST_F (FileActionTest, TheFavouritesEntryFollowsTheClickedRowAndActsOnAllSelectedPaths)
{
    const auto selectAll = [] (juce::TreeViewItem& parent)
    {
        // The first row replaces the previous selection and the others are added to it.
        for (int i = 0; i < parent.getNumSubItems(); ++i)
            parent.getSubItem (i)->setSelected (true, i == 0);
    };

    selectAll (favouritesRow());
    auto& entry = *showMenu (favouritesRow().getSubItem (1)).findItem (Row::favouriteEntry, false);
    EXPECT_EQ (entry.text, "Remove from Favorites");
    mouse::click (entry);
    // One click empties the list: the entry took its text from the clicked row but acted on both
    // selected ones.
    awaitChildren (favouritesRow(), 0);

    selectAll (libraryRow());
    // The favourites heading joins the selection as well. It stands for no file, so only the three
    // library paths may be added.
    favouritesRow().setSelected (true, false);
    choose (libraryRow().getSubItem (2), Row::favouriteEntry);
    EXPECT_EQ (folders->getFavoritePaths(), juce::StringArray (pathOf ("a.wav"), pathOf ("b.wav"), pathOf ("c.wav")));
}

TEST_F (FileActionTest, ATagIsToggledOnOneFileAndOnlyAddedToSeveral)
{
    int highTag = 0;

    // Adds tags until an id reaches 100, to show that menu entries far above firstTagEntry still
    // lead to their own tag.
    while (highTag < 100)
        highTag = tags.addTag (juce::String (highTag), juce::Colours::blue);

    const auto menuOf = [&](int index) -> auto&
    {
        return static_cast<Row*> (libraryRow().getSubItem (index))->buildMenu();
    };
    // Builds a new menu on each call, so the tick shows the state at that moment.
    const auto tagEntry = [&] (int index, int id) { return menuOf (index).findItem (Row::firstTagEntry + id, true); };

    EXPECT_TRUE (tagEntry (0, tag)->ticked);
    EXPECT_FALSE (menuOf (1).findItem (Row::removeAllTagsEntry, false)->isEnabled());
    tagEntry (2, highTag)->triggered();
    EXPECT_TRUE (folders->pathHasTag (pathOf ("c.wav"), highTag));
    tagEntry (2, highTag)->triggered();
    EXPECT_FALSE (folders->pathHasTag (pathOf ("c.wav"), highTag));

    libraryRow().getSubItem (0)->setSelected (true, true);
    libraryRow().getSubItem (1)->setSelected (true, false);
    // Rows 0 and 1 are selected and only a.wav has the tag. Triggering the entry gives it to b.wav
    // as well; a toggle would have taken it from a.wav and left one path instead of two.
    EXPECT_FALSE (tagEntry (0, tag)->ticked);
    tagEntry (0, tag)->triggered();
    EXPECT_EQ (folders->getPathsWithTags ({ tag }).size(), 2);

    choose (libraryRow().getSubItem (1), Row::removeAllTagsEntry);
    EXPECT_TRUE (folders->getPathsWithTags ({ tag }).isEmpty());
}

TEST_F (FileActionTest, ClosingAFolderDeselectsWhatItHidesSoNoMenuActsOnIt)
{
    folders->addTagsToPath (pathOf ("c.wav"), { tag });
    mouse::click (at (favouritesRow().getSubItem (0)));

    {
        // Ctrl adds the clicked row to the selection. The block ends the key press before the next
        // click.
        const keyboard::ScopedKey ctrl ("ctrl");
        mouse::click (at (libraryRow().getSubItem (2)));
    }

    // The open button lies to the left of the row's content, so the click goes a quarter of a row
    // height before it.
    const auto openButtonX = favouritesRow().getItemPosition (true).getX() - Row::rowHeight / 4;
    mouse::click (at (&favouritesRow(), openButtonX));
    ASSERT_FALSE (favouritesRow().isOpen());

    choose (libraryRow().getSubItem (2), Row::removeAllTagsEntry);
    // a.wav was selected through its favourite, which the closed row now hides. It keeps its tag,
    // so the menu acted on c.wav alone.
    EXPECT_EQ (folders->getPathsWithTags ({ tag }), juce::StringArray (pathOf ("a.wav")));
}

TEST_F (FileActionTest, RevealingPassesAPathToNoShell)
{
    // A shell would run the part in $( ) as a command. The stub must instead receive the folder's
    // name unchanged, as one argument.
    const auto file = addFile ("p$(touch marker)/x.wav");
    Row row ({ file }, std::nullopt);

    const StubPrograms desktop;
    desktop.add ("xdg-open");
    row.buildMenu().findItem (Row::revealEntry, false)->triggered();

    EXPECT_THAT (desktop.takeArguments ("xdg-open"), ElementsAre (data.path ("IRs/p$(touch marker)")));
}
} // namespace test
