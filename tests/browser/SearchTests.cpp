/*
 * Tests the search from the text field and tag selection to the result rows, then the two
 * background workers by themselves. The fixture tests set text or tags and pump messages until
 * results appear in place of the tree. The thread tests hold a lock, change the stores or stop the
 * thread at awkward moments, and check that only complete and current answers come out.
 */
#include "browser/BrowserTest.h"

using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace test
{
class SearchTest : public BrowserTest
{
protected:
    Names awaitResults() const
    {
        // EXPECT is used because ASSERT cannot leave a function that returns a value; after a
        // timeout the names are still returned.
        EXPECT_TRUE (pumpUntil ([&] { return results().getRootItem()->getNumSubItems() > 0; }));
        return namesBelow (*results().getRootItem());
    }
};

TEST_F (SearchTest, TypingFindsFileNamesInAnyCaseAndClearingBringsTheTreeBack)
{
    // Only file names count, so "Room/a.wav" does not match through its folder, nor does the
    // folder "empty room". "gone room.wav" is deleted after the scan and must be missing although
    // the cache has seen it.
    for (const auto* name : { "Room A.wav", "Deep/BIG_ROOM.cwav", "Room/a.wav", "gone room.wav", "z room.wav" })
        addFile (name);

    library.getChildFile ("empty room").createDirectory();
    scanLibrary();
    library.getChildFile ("gone room.wav").deleteFile();
    folders->addFavoritePath (pathOf ("z room.wav"), true);

    auto& field = find<juce::TextEditor> (*browser);
    mouse::click (field);
    keyboard::type ("room");
    // "z room.wav" comes first because it is a favourite.
    EXPECT_THAT (awaitResults(), ElementsAre ("z room.wav", "BIG_ROOM.cwav", "Room A.wav"));
    EXPECT_TRUE (results().isVisible() && !tree().isVisible());

    library.getChildFile ("Room A.wav").deleteFile();
    results().refresh();
    EXPECT_THAT (awaitResults(), ElementsAre ("z room.wav", "BIG_ROOM.cwav"));

    mouse::click (find (*browser, "Clear"));
    EXPECT_TRUE (pumpUntil ([&] { return tree().isVisible() && !find (*browser, "Clear").isVisible(); }));
    EXPECT_TRUE (field.isEmpty() && field.hasKeyboardFocus (false));
}

TEST_F (SearchTest, AnyOfTheSelectedTagsWillDoAndAFavouriteNeedsNone)
{
    const auto red = tags.addTag ("red", juce::Colours::red), blue = tags.addTag ("blue", juce::Colours::blue);

    folders->addFavoritePath (addFile ("Room 1.wav").getFullPathName(), true);
    addFile ("Room 2.wav");
    folders->addTagsToPath (addFile ("Room 3.wav").getFullPathName(), { red });
    folders->addTagsToPath (addFile ("Hall.wav").getFullPathName(), { blue });
    scanLibrary();

    tags.toggleTag (red);
    tags.toggleTag (blue);
    // One of the two tags is enough. Without search text the untagged favourite "Room 1.wav" is
    // not listed.
    EXPECT_THAT (awaitResults(), UnorderedElementsAre ("Room 3.wav", "Hall.wav"));

    results().setSearchText ("room");
    // With text the favourite is found without a tag, "Room 2.wav" has neither, and "Hall.wav"
    // does not match the text.
    EXPECT_THAT (awaitResults(), ElementsAre ("Room 1.wav", "Room 3.wav"));

    results().setSearchText ({});
    tags.toggleTag (red);
    // Removing a selected tag also ends its selection. No text and no tag are left to search by,
    // so the tree returns.
    tags.removeTag (blue);
    EXPECT_TRUE (tree().isVisible());
}

TEST_F (SearchTest, AThousandResultsAreTheMost)
{
    // All 1500 names match "ir", spread over seven folders, so only the limit can bring the count
    // to 1000.
    for (int i = 0; i < 1500; ++i)
        addFile (juce::String (i % 7) + "/IR " + juce::String (i) + ".wav");

    scanLibrary();
    results().setSearchText ("ir");
    EXPECT_EQ (awaitResults().size(), 1000u);
}

TEST (SearchThreads, RequestsNeverWaitAndOnlyTheLastIsAnsweredWhileTheStoresChange)
{
    const TemporaryDataFolder data;
    const MvlResTreeManager::User folders;
    const MvlResTreeCache::User cache;
    const auto root = data.file ("IRs").getFullPathName();

    data.file ("IRs/one.wav").create();
    data.file ("IRs/two.wav").create();
    cache->scanFolders (root);

    std::vector<juce::StringArray> answers;
    ResourcesTreeSerachViewThread worker ([&] (const juce::StringArray& paths) { answers.push_back (paths); });

    {
        // The search for "one" starts, and is held up at the cache.
        const juce::ScopedWriteLock busy (cache->getLock());
        worker.request ({ "one", {} });
        juce::Thread::sleep (700);
        // This thread still holds the write lock, so a request that waited for the worker would
        // hang here.
        worker.request ({ "two", {} });
    }

    ASSERT_TRUE (pumpUntil ([&] { return !answers.empty(); }));
    EXPECT_THAT (answers, ElementsAre (juce::StringArray (root + "/two.wav")));

    folders->addTagsToPath (root + "/one.wav", { 3 });
    worker.request ({ {}, { 3 } });

    // Used as the wait's condition, so the folder store changes 400 times between looks at the
    // answers, while the search reads it.
    const auto changeFolders = [&]
    {
        for (int i = 0; i < 200; ++i)
        {
            folders->addPath (root);
            folders->removePath (root);
        }

        return answers.size() == 2;
    };

    ASSERT_TRUE (pumpUntil (changeFolders));
    EXPECT_EQ (answers.back(), juce::StringArray (root + "/one.wav"));
}

TEST (FolderListingThreads, AScanThatIsCutShortIsMadeAgainAndPublishedWhole)
{
    const TemporaryFolder folder;
    const KeywordsFileFilter filter;
    juce::TimeSliceThread thread ("scanner");
    FolderListing listing (folder.folder(), { filter, thread });

    for (int i = 0; i < 500; ++i)
        folder.file (juce::String (i) + ".wav").create();

    for (int round = 0; round < 30; ++round)
    {
        thread.startThread();
        listing.refresh();
        // Stops the thread after 0 to 3 ms, so that rounds end at different points of the scan. A
        // list of some other size than 0 or 500 would be a partial scan made visible.
        juce::Thread::sleep (round % 4);
        thread.stopThread (-1);
        EXPECT_THAT (listing.getEntries().size(), testing::AnyOf (0u, 500u));
    }

    thread.startThread();
    ASSERT_TRUE (pumpUntil ([&] { return !listing.isStillLoading(); }));
    EXPECT_EQ (listing.getEntries().size(), 500u);
}
} // namespace test
