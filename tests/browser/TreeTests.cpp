/*
 * Exercises the folder tree of the browser against real files on disk. A typical test creates
 * files in the library folder, opens or refreshes rows, waits until the expected number of
 * children has arrived, and then compares names, selection, scroll position or the cache of
 * scanned nodes. Changes on disk made after a row was opened are followed by a refresh, from a
 * row's menu, the empty ground or the tree itself. Other tests cover mouse selection, dragging out
 * of and into the tree, menus and the squares drawn for tags.
 */
#include "browser/BrowserTest.h"
#include "support/Screenshots.h"

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace test
{
class TreeTest : public BrowserTest
{
protected:
    // The folder is simply put before the name, so it must end with a slash, as in "Sub/". Numbers
    // start at 1 without padding, so the child at index i of a folder holding only these files is
    // "IR i+1.wav".
    void addNumberedFiles (int count, const juce::String& folder = {}) const
    {
        for (int i = 1; i <= count; ++i)
            addFile (folder + "IR " + juce::String (i) + ".wav");
    }
};

TEST_F (TreeTest, SortTxtComesFirstAndThenFoldersAndFilesInNaturalOrder)
{
    for (const auto* name : { "x10.wav", "X2.CWAV", "a.wav", "b.wav", "c.wav", "Zoo/z.wav", "Named/n.wav", "notes.txt",
                              ".hidden.wav", "d.wav" })
        addFile (name);

    // Only "d.wav", "Named" and "b.wav" take effect. "A.wav" differs in case and "c.wav " has a
    // trailing space, so neither matches a file, and the second "d.wav" changes nothing. The text
    // is written as UTF-16 with its header, and the null line ending keeps the mix of CRLF, CR and
    // LF as it stands.
    library.getChildFile ("sort.txt")
        .replaceWithText ("d.wav\r\nNamed\rA.wav\nc.wav \nb.wav\nd.wav\n", true, true, nullptr);
    // Ten names were added, but the text file and the hidden file get no row.
    open (libraryRow(), 8);

    EXPECT_THAT (namesBelow (libraryRow()),
                 ElementsAre ("d.wav", "Named", "b.wav", "Zoo", "a.wav", "c.wav", "X2.CWAV", "x10.wav"));
}

TEST_F (TreeTest, ARefreshKeepsSelectionOpenFoldersAndTheCacheWhileTheOrderChanges)
{
    addNumberedFiles (300);
    addFile ("Sub/inner.wav");
    scanLibrary();
    open (libraryRow(), 301);

    auto& subFolder = *libraryRow().getSubItem (0);
    open (subFolder, 1);
    // "Sub" comes first at index 0, so index 200 is "IR 200.wav".
    libraryRow().getSubItem (200)->setSelected (true, true);

    addFile ("Sub/second.wav");
    addFile ("new.wav");
    library.getChildFile ("IR 1.wav").deleteFile();
    library.getChildFile ("sort.txt").replaceWithText ("IR 200.wav\nnew.wav");
    choose (&libraryRow(), Row::refreshEntry);
    // Takes the library row itself out of the selection; the second argument leaves other selected
    // rows alone.
    libraryRow().setSelected (false, false);
    awaitChildren (subFolder, 2);

    const auto names = namesBelow (libraryRow());
    // One file was added and one deleted, so the count stays at 301. The two names from sort.txt
    // lead, "Sub" moves from index 0 to 2, and "IR 2.wav" follows because "IR 1.wav" is gone.
    ASSERT_EQ (names.size(), 301u);
    EXPECT_THAT (Names (names.begin(), names.begin() + 4), ElementsAre ("IR 200.wav", "new.wav", "Sub", "IR 2.wav"));
    // The same row object has to survive the move, as its open state and its children belong to
    // it.
    EXPECT_EQ (libraryRow().getSubItem (2), &subFolder);

    libraryRow().getSubItem (0)->setSelected (true, true);
    addFile ("Sub/third.wav");
    tree().refresh();
    awaitChildren (subFolder, 3);
    EXPECT_EQ (tree().getSelectedPaths(), juce::StringArray (pathOf ("IR 200.wav")));

    const auto& cached = cache->getNodeTable().at (library.getFullPathName()).children;
    EXPECT_EQ (cached.size(), 301u);
    EXPECT_TRUE (cached.contains (pathOf ("new.wav")));
}

TEST_F (TreeTest, TheMarginSelectsLikeTheRow)
{
    addNumberedFiles (9, "Sub/");
    mouse::click (at (&libraryRow()));
    awaitChildren (libraryRow(), 1);

    auto& folder = *libraryRow().getSubItem (0);
    mouse::click (at (&folder, 5));
    awaitChildren (folder, 9);

    // An x of 5 lies in the margin to the left of the row's content. Index 1 also becomes the
    // anchor for the shift click below.
    mouse::click (at (folder.getSubItem (1), 5));
    EXPECT_EQ (tree().getSelectedPaths(), juce::StringArray (pathOf ("Sub/IR 2.wav")));

    {
        const keyboard::ScopedKey shift ("shift");
        // The range runs from index 1 to 6, both included, which makes six rows. The ctrl click
        // then takes out index 3 and leaves five.
        mouse::click (at (folder.getSubItem (6), 5));
    }

    EXPECT_EQ (tree().getNumSelectedItems(), 6);

    {
        const keyboard::ScopedKey ctrl ("ctrl");
        mouse::click (at (folder.getSubItem (3), 5));
    }

    EXPECT_EQ (tree().getNumSelectedItems(), 5);

    // This row is still selected, so the right click keeps all five, and the entry speaks of files
    // in the plural.
    mouse::click (at (folder.getSubItem (4), 5), mouse::Button::right);
    EXPECT_EQ (awaitModal<agui::PopUpMenu>().findItem (Row::deleteEntry, false)->text, "Delete Files");
}

TEST_F (TreeTest, ADragCarriesAFilesPathInsideTheWindowWithoutScrolling)
{
    addNumberedFiles (60);
    open (libraryRow(), 60);
    const auto numWindows = juce::ComponentPeer::getNumPeers();

    // One drag starts in the margin and one on the name; both must carry the same path.
    for (const auto x : { 5, 100 })
    {
        stage.dropped.clear();
        mouse::moveTo (at (libraryRow().getSubItem (2), x));
        mouse::press();

        // Moves along the bottom edge of the tree, where a drag could set off automatic scrolling.
        // The pause that follows gives such scrolling time to happen before the position is
        // checked.
        for (const auto step : { 50, 100, 150, 200 })
            mouse::moveTo (pointIn (tree(), step, tree().getHeight() - 3));

        pumpFor (200ms);
        // An unchanged number of native windows shows that the drag image stays inside the
        // existing window.
        EXPECT_EQ (juce::ComponentPeer::getNumPeers(), numWindows);
        mouse::moveTo (pointIn (stage, 200, 380));
        mouse::release();

        EXPECT_TRUE (pumpUntil ([&] { return stage.dropped == pathOf ("IR 3.wav"); }));
        EXPECT_EQ (tree().getViewport()->getViewPositionY(), 0);
    }

    // The library row is a folder, and dragging a folder delivers no path.
    stage.dropped.clear();
    mouse::drag (at (&libraryRow()), { 0, 300 });
    EXPECT_EQ (stage.dropped, "");
}

TEST_F (TreeTest, AFilesMenuOpensNoSubMenuUntilThePointerMoves)
{
    addFile ("a.wav");
    open (libraryRow(), 1);
    tags.addTag ("red", juce::Colours::red);

    // The menu opens with "Tags" under the pointer, and windows that change elsewhere send moves that go nowhere.
    auto& menu = showMenu (libraryRow().getSubItem (0));
    // Repeats the current position as a move. The menu must still be the topmost modal component,
    // while the real move of 3 pixels below puts another menu on top.
    juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
    EXPECT_EQ (&awaitModal<agui::PopUpMenu>(), &menu);

    mouse::moveTo (juce::Desktop::getMousePosition() + juce::Point (3, 3));
    EXPECT_NE (&awaitModal<agui::PopUpMenu>(), &menu);
}

TEST_F (TreeTest, AReopenedBrowserIsAsItWasUnlessTheFoldersHaveChanged)
{
    addNumberedFiles (60);
    open (libraryRow(), 60);
    tree().getViewport()->setViewPosition (0, 333);

    // The favourites change while no browser exists, so the new one has to combine the open folder
    // and scroll position it remembers with a list it has not shown before. The favourite whose
    // file does not exist gets no row.
    browser.reset();
    folders->addFavoritePath (pathOf ("IR 7.wav"), true);
    folders->addFavoritePath (pathOf ("gone"), true);
    openBrowser();
    pumpMessages();

    EXPECT_EQ (libraryRow().getNumSubItems(), 60);
    EXPECT_EQ (tree().getViewport()->getViewPositionY(), 333);
    EXPECT_THAT (namesBelow (favouritesRow()), ElementsAre ("IR 7.wav"));

    browser.reset();
    // Unlike a missing favourite, a missing root is still listed, but as a row that cannot be
    // opened.
    folders->addPath (pathOf ("Missing"));
    openBrowser();

    ASSERT_THAT (namesBelow (*tree().getRootItem()), ElementsAre ("Favorites", "IRs", "Missing"));
    EXPECT_FALSE (tree().getRootItem()->getSubItem (2)->mightContainSubItems());
}

TEST_F (TreeTest, DroppedFoldersAreListedAndScanned)
{
    const auto file = addFile ("Pack/one.wav");
    const juce::StringArray pack (pathOf ("Pack"));

    // One file among the folders makes the tree refuse the whole drag, and the results list
    // refuses even a folder on its own.
    EXPECT_FALSE (tree().isInterestedInFileDrag ({ pack[0], file.getFullPathName() }));
    EXPECT_FALSE (results().isInterestedInFileDrag (pack));
    ASSERT_TRUE (tree().isInterestedInFileDrag (pack));

    // The point lies below the few rows, so it shows the ground itself, which is tinted only while
    // a drag is over the tree.
    const auto groundColour = [&] { return snapshot (tree()).getPixelAt (5, 250); };
    tree().fileDragEnter (pack, 0, 0);
    EXPECT_EQ (groundColour().getAlpha(), 0xc8);

    tree().filesDropped (pack, 0, 0);
    EXPECT_TRUE (groundColour().isTransparent());
    EXPECT_THAT (namesBelow (*tree().getRootItem()), ElementsAre ("Favorites", "IRs", "Pack"));
    // The row appears at once, but the scan that fills the cache finishes later and has to be
    // awaited.
    EXPECT_TRUE (pumpUntil ([&] { return cache->getNodeTable().contains (pack[0]); }));
}

TEST_F (TreeTest, TheEmptyGroundOffersARefresh)
{
    addFile ("a.wav");
    open (libraryRow(), 1);
    addFile ("b.wav");

    mouse::click (pointIn (tree(), 100, 250), mouse::Button::right);
    mouse::click (*awaitModal<agui::PopUpMenu>().findItem (Row::refreshEntry, false));
    awaitChildren (libraryRow(), 2);
}

TEST_F (TreeTest, RefreshingAFolderThatWasNeverOpenedFindsItGone)
{
    addFile ("Sub/a.wav");
    open (libraryRow(), 1);
    library.getChildFile ("Sub").deleteRecursively();

    // The folder has no listing of its own to compare with, so the refresh must notice that the
    // folder itself is gone and take its row out of the parent.
    choose (libraryRow().getSubItem (0), Row::refreshEntry);
    awaitChildren (libraryRow(), 0);
}

TEST_F (TreeTest, ARootThatAppearsOnTheDiskCanBeOpenedAfterARefresh)
{
    const auto drive = data.file ("Drive");
    // The path is added before anything exists there. Index 2 comes after "Favorites" and "IRs".
    folders->addPath (drive.getFullPathName());
    auto& root = *tree().getRootItem()->getSubItem (2);
    ASSERT_FALSE (root.mightContainSubItems());

    // It is still a folder to the user, with no file's entries.
    EXPECT_EQ (showMenu (&root).findItem (Row::deleteEntry, false), nullptr);
    keyboard::press ("Escape");
    ASSERT_TRUE (awaitNoModal());

    // Creating the file also creates the missing folder above it.
    drive.getChildFile ("far.wav").create();
    choose (&root, Row::refreshEntry);
    ASSERT_TRUE (root.mightContainSubItems());
    open (root, 1);

    // The ground's "Refresh" looks at closed roots too.
    root.setOpen (false);
    drive.deleteRecursively();
    mouse::click (pointIn (tree(), 100, 250), mouse::Button::right);
    mouse::click (*awaitModal<agui::PopUpMenu>().findItem (Row::refreshEntry, false));
    EXPECT_FALSE (root.mightContainSubItems());
}

TEST_F (TreeTest, ADoubleClickOnAFolderIsJustTwoClicks)
{
    // A single click on a folder toggles it, so the second click closes what the first one opened,
    // and only the selection remains.
    mouse::doubleClick (at (&libraryRow()));
    EXPECT_TRUE (libraryRow().isSelected());
    EXPECT_FALSE (libraryRow().isOpen());
}

TEST_F (TreeTest, ARowShowsASquareForEachTagThatExists)
{
    addFile ("a.wav");
    open (libraryRow(), 1);
    // No tag has been given the id 77; it stands between two real ones to show that it leaves no
    // gap.
    folders->addTagsToPath (pathOf ("a.wav"),
                            { tags.addTag ("red", juce::Colours::red), 77, tags.addTag ("blue", juce::Colours::blue) });

    const auto image = snapshot (tree());
    const auto red = inkBounds (image, [] (auto colour) { return colour == juce::Colours::red; });

    // The x position is set aside, and only the height in the tree and the size of 8 by 8 are
    // compared.
    EXPECT_EQ (red.withX (0), juce::Rectangle (0, 46, 8, 8));
    // 11 is one square of 8 plus a gap of 3. Had 77 kept a place, blue would be 22 to the right.
    EXPECT_EQ (inkBounds (image, [] (auto colour) { return colour == juce::Colours::blue; }), red.translated (11, 0));
}
} // namespace test
