#include "app/AppFixtures.h"
#include "app/stores/MvlResTreeCache.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <future>
#include <latch>
#include <thread>

namespace
{
using testing::ElementsAre;
using testing::IsEmpty;
using Text = const juce::String&;

const juce::Colour red (0xffff0000);

struct FolderLog : MvlResTreeManager::Listener
{
    void tagsAddedToPath (Text path) override { log.push_back ("+tags " + path); }
    void tagsRemovedFromPath (Text path) override { log.push_back ("-tags " + path); }
    void pathTagsChanged (Text path) override { log.push_back ("~tags " + path); }
    void pathAdded (Text path) override { log.push_back ("+path " + path); }
    void pathRemoved (Text path) override { log.push_back ("-path " + path); }
    void favoritePathAdded (Text path) override { log.push_back ("+favourite " + path); }
    void favoritePathRemoved (Text path) override { log.push_back ("-favourite " + path); }
    void pathsReloaded() override { log.push_back ("reloaded"); }
    void missingFoldersChanged() override { log.push_back ("missing"); }

    test::Texts take() { return std::exchange (log, {}); }

    test::Texts log;
};

struct Stores : testing::Test
{
    test::TemporaryDataFolder data;
    juce::File tagsFile = data.dataFile ("TagsConfig.json"), foldersFile = data.dataFile ("ResTreeConfig.json");
};

TEST_F (Stores, TagNamesAreUniqueAndIdsAreReused)
{
    const MvlTagsManager::User tags;
    const auto add = [&] (Text name) { return tags->addTag (name, red); };
    EXPECT_THAT ((std::vector { add ("a"), add ("b"), add ("A"), add ("a") }), ElementsAre (1, 2, 3, -1));

    tags->removeTag (2);
    EXPECT_EQ (tags->getTag (2).id, -1);
    EXPECT_THAT ((std::vector { add (""), add ("b") }), ElementsAre (2, 4));

    EXPECT_FALSE (tags->updateTag (3, "b", red) || tags->updateTag (9, "new", red));
    EXPECT_TRUE (tags->updateTag (3, "A", juce::Colours::blue));
    EXPECT_EQ (tags->getTag (3), (MvlTagsManager::Tag { 3, "A", juce::Colours::blue }));
}

TEST_F (Stores, FolderEditsAreAnnouncedInOrder)
{
    const MvlResTreeManager::User folders;
    FolderLog listener;
    folders->addListener (&listener);

    for (const auto* path : { "/a", "/A", "/a" })
        folders->addPath (path);

    folders->replacePath ("/unlisted", "/b");
    folders->replacePath ("/a", "/b");
    EXPECT_THAT (listener.take(), ElementsAre ("+path /a", "+path /A", "reloaded"));
    EXPECT_THAT (test::listOf (folders->getPaths()), ElementsAre ("/b", "/A"));

    folders->addFavoritePath ("/b", true);
    folders->addFavoritePath ("/b", true);
    folders->addFavoritePath ("/c.wav", false);
    folders->addTagsToPath ("/b", { 1 });
    folders->removePath ("/b");
    folders->removePath ("/A");
    EXPECT_THAT (listener.take(), ElementsAre ("+favourite /b", "+tags /b", "-favourite /b", "-tags /b", "-path /b",
                                               "-favourite /A", "-path /A"));
    EXPECT_THAT (test::listOf (folders->getFavoritePaths()), ElementsAre ("/c.wav"));
    EXPECT_THAT (test::listOf (folders->getPaths()), IsEmpty());
}

TEST_F (Stores, PathsFollowTheTagTable)
{
    const MvlResTreeManager::User folders;
    const MvlTagsManager::User tags;
    ASSERT_EQ (tags->addTag ("warm", red), 1);

    folders->addTagsToPath ("/a", { 1, 1 });
    folders->addTagsToPath ("/a", { 1, 5 });
    folders->addTagsToPath ("/b", { 1 });
    folders->addTagsToPath ("/c", { 7 });
    EXPECT_THAT (test::listOf (folders->getTagsOfPath ("/a")), ElementsAre (1, 1, 5));
    EXPECT_THAT (test::listOf (folders->getPathsWithTags ({ 5, 1 })), ElementsAre ("/a", "/b"));

    FolderLog listener;
    folders->addListener (&listener);
    tags->updateTag (1, "dark", red);
    tags->removeTag (1);
    folders->removeTagFromPath ("/b", 1);
    EXPECT_THAT (listener.log, ElementsAre ("~tags /a", "~tags /b", "-tags /a", "-tags /b"));
    EXPECT_THAT (test::listOf (folders->getTagsOfPath ("/a")), ElementsAre (5));
}

TEST_F (Stores, TheLastChangesSurviveAnImmediateShutDown)
{
    {
        const MvlResTreeManager::User folders;
        MvlTagsManager::instance()->addTag ("warm", juce::Colour (0x00ff8000));
        folders->addPath ("/a");
        folders->addTagsToPath ("/a", { 1 });
    }

    const auto lines = [] (const juce::String& text) { return text.replace ("\n", "\r\n"); };
    EXPECT_EQ (tagsFile.loadFileAsString(), lines (R"({
    "tags": [
        {
            "id": 1,
            "name": "warm",
            "color": "ff8000"
        }
    ]
})"));
    EXPECT_EQ (foldersFile.loadFileAsString().removeCharacters (" \r\n"),
               R"({"paths":[{"path":"/a"}],"favoritesPaths":[],"pathTags":[{"path":"/a","tags":["1"]}]})");

    const MvlResTreeManager::User folders;
    EXPECT_THAT (test::listOf (folders->getPaths()), ElementsAre ("/a"));
    EXPECT_TRUE (folders->pathHasTag ("/a", 1));
    EXPECT_EQ (MvlTagsManager::instance()->getTag (1).colour, juce::Colour (0x00ff8000));
}

TEST_F (Stores, EveryEditIsSavedEvenIfItChangesNothing)
{
    using Edit = void (*) (MvlResTreeManager&);
    const Edit edits[] {
        [] (auto& folders) { folders.addPath ({}); },
        [] (auto& folders) { folders.addFavoritePath ({}, true); },
        [] (auto& folders) { folders.removeFavoritePath ("/absent", true); },
        [] (auto& folders) { folders.removePath ("/absent"); },
        [] (auto& folders) { folders.addTagsToPath ("/a", {}); },
        [] (auto& folders) { folders.clearTagsOfPath ("/absent"); },
    };

    for (std::size_t index = 0; index < std::size (edits); ++index)
    {
        foldersFile.deleteFile();
        edits[index](*MvlResTreeManager::User());
        EXPECT_TRUE (foldersFile.existsAsFile()) << "edit " << index;
    }
}

TEST_F (Stores, ReadEveryAcceptedSpelling)
{
    test::writeFile (tagsFile, R"({"tags":[{"id":" +7x","name":"a","color":"511, 2"},{"id":9,"name":"old","color":"0"},
                                   {"id":7.5,"name":"b","color":"FF0000"},{"id":9,"name":"c","color":"ffff0000"}]})");
    test::writeFile (foldersFile,
                     R"({"paths":[{"path":"/"},{"path":"/"}],"pathTags":[{"path":"/","tags":[" 12a","x"]}]})");

    const MvlResTreeManager::User folders;
    EXPECT_EQ (MvlTagsManager::instance()->getAllTags(),
               (MvlTagsManager::Table { { 0, { 0, "b", juce::Colour (0x00ff0000) } },
                                        { 7, { 7, "a", juce::Colour (0xffff0200) } },
                                        { 9, { 9, "c", red } } }));
    EXPECT_THAT (test::listOf (folders->getPaths()), ElementsAre ("/", "/"));
    EXPECT_THAT (test::listOf (folders->getTagsOfPath ("/")), ElementsAre (12, 0));
}

TEST_F (Stores, ADamagedFileGivesAnEmptyStoreAndIsLeftAlone)
{
    const std::string good = R"({"id":1,"name":"a","color":"0","path":"/a"})";
    const std::string texts[] { "not JSON", R"({"tags":{},"paths":{}})",
                                R"({"tags":[)" + good + R"(,{"name":"b"}],"paths":[)" + good + ",7]}",
                                R"({"paths":[)" + good + R"(],"pathTags":[{"path":"/a","tags":[1]}]})" };

    for (const auto& text : texts)
    {
        test::writeFile (tagsFile, text);
        test::writeFile (foldersFile, text);
        EXPECT_THAT (MvlTagsManager::User()->getAllTags(), IsEmpty()) << text;
        EXPECT_THAT (test::listOf (MvlResTreeManager::User()->getPaths()), IsEmpty()) << text;
        EXPECT_EQ (tagsFile.loadFileAsString() + foldersFile.loadFileAsString(), juce::String (text + text));
    }
}

TEST_F (Stores, TheSaveThatReplacesAFileWithWhatCantBeReadMovesItAsideFirst)
{
    // Damaged, then readable but holding what would not be written back.
    const juce::String tagTexts[] { "not JSON", R"({"tags":[{"id":1}]})",
                                    R"({"tags":[{"id":"7","name":"a","color":"ff000000"}]})",
                                    R"({"tags":[{"id":7,"name":"a","color":"255,0,0"}]})",
                                    R"({"tags":[{"id":7,"name":"a","color":"ff000000","icon":"amp"}]})" };
    const juce::String folderTexts[] { "not JSON", R"({"paths":[{"path":7}]})",
                                       R"({"paths":[],"favoritesPaths":[],"pathTags":[],"recentPaths":[]})",
                                       R"({"paths":[{"path":"/a","open":true}],"favoritesPaths":[],"pathTags":[]})",
                                       R"({"pathTags":[{"path":"/a","tags":["1"]}]})" };

    for (std::size_t index = 0; index < std::size (tagTexts); ++index)
    {
        test::writeFile (tagsFile, tagTexts[index]);
        test::writeFile (foldersFile, folderTexts[index]);
        const MvlResTreeManager::User folders;
        folders->addPath ("/new");
        MvlTagsManager::instance()->addTag ("warm", red);
    }

    // Each repair keeps the copies of those before it.
    EXPECT_EQ (test::siblingTexts (tagsFile, ".unreadable"),
               std::multiset (std::begin (tagTexts), std::end (tagTexts)));
    EXPECT_EQ (test::siblingTexts (foldersFile, ".unreadable"),
               std::multiset (std::begin (folderTexts), std::end (folderTexts)));
    EXPECT_EQ (juce::JSON::parse (foldersFile)["paths"][0]["path"], juce::var ("/new"));
    EXPECT_EQ (juce::JSON::parse (tagsFile)["tags"][0]["name"], juce::var ("warm"));
    EXPECT_EQ (juce::JSON::parse (tagsFile)["tags"][1]["name"], juce::var ("a"));

    // A file of the store's own, or none, is simply replaced.
    foldersFile.deleteFile();
    MvlResTreeManager::User()->addPath ("/b");
    MvlResTreeManager::User()->addPath ("/c");
    EXPECT_EQ (test::siblingTexts (foldersFile, ".unreadable").size(), std::size (folderTexts));
    EXPECT_EQ (test::siblingTexts (tagsFile, ".unreadable").size(), std::size (tagTexts));
    EXPECT_EQ (juce::JSON::parse (foldersFile)["paths"].size(), 2);
}

TEST_F (Stores, AFailedSaveKeepsTheOldFileAndIsMadeUpInTheBackground)
{
    const MvlResTreeManager::User folders;
    folders->addPath ("/first");
    folders->save();
    {
        const test::ScopedFileSizeLimit fullDisk (10);
        folders->addPath ("/second");
        EXPECT_THROW (folders->save(), int);
        EXPECT_EQ (juce::JSON::parse (foldersFile)["paths"].size(), 1);
    }
    EXPECT_TRUE (test::pumpUntil ([&] { return foldersFile.loadFileAsString().contains ("/second"); }));
}

TEST_F (Stores, AMissingFolderIsReportedOnTheMessageThreadAndSoIsItsReturn)
{
    const auto folder = data.file ("irs");
    test::writeFile (foldersFile, R"({"paths":[{"path":"/"},{"path":")" + folder.getFullPathName() + R"("}]})");
    const MvlResTreeManager::User folders;
    FolderLog listener;
    folders->addListener (&listener);

    EXPECT_TRUE (test::pumpUntil ([&] { return !listener.log.empty(); }));
    EXPECT_THAT (listener.take(), ElementsAre ("missing"));
    EXPECT_TRUE (folders->hasMissingFolder());

    // Anything at the path will do.
    test::writeFile (folder);
    EXPECT_TRUE (test::pumpUntil ([&] { return !listener.log.empty(); }, std::chrono::seconds (30)));
    EXPECT_THAT (listener.log, ElementsAre ("missing"));
    EXPECT_FALSE (folders->hasMissingFolder());
}

using StoreThreads = Stores;

TEST_F (StoreThreads, InstancesComeAndGoWhileOthersEditAndSave)
{
    constexpr int numThreads = 4, numRounds = 15;
    const auto work = [this] (int thread)
    {
        for (int round = 0; round < numRounds; ++round)
        {
            const MvlResTreeCache::User cache;
            const MvlResTreeManager::User folders;
            const MvlTagsManager::User tags;
            const auto path = juce::String (data.path (juce::String (thread * numRounds + round)));

            const int id = tags->addTag (path, red);
            folders->addPath (path);
            folders->addTagsToPath (path, { id });
            cache->scanFolders ({ path });
            folders->save();
            tags->removeTag (id);
            if (round > 0)
                folders->removePath (path);
        }
    };

    {
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < numThreads; ++thread)
            threads.emplace_back (work, thread);
    }

    const MvlResTreeCache::User cache;
    EXPECT_EQ (cache->getNodeTable().size(), numThreads);
    EXPECT_EQ (MvlResTreeManager::get()->getPaths().size(), numThreads);
    EXPECT_THAT (test::listOf (MvlResTreeManager::get()->getPathsWithTags ({ 1, 2, 3, 4 })), IsEmpty());
    EXPECT_THAT (MvlTagsManager::instance()->getAllTags(), IsEmpty());
}

// On the first run the data folder is not there yet, and every store of every instance may be the one to create it.
TEST (NewDataFolderThreads, EveryStoreSavingAtOnceMayBeTheOneThatCreatesIt)
{
    for (int round = 0; round < 40; ++round)
    {
        const test::TemporaryDataFolder data;
        const MvlResTreeCache::User cache;
        const MvlResTreeManager::User folders;
        const MvlTagsManager::User tags;
        const std::array<unst::SharedStore*, 3> stores { &*cache, &*folders, &*tags };

        std::latch start (stores.size());
        std::vector<std::future<void>> saves;
        for (auto* store : stores)
            saves.push_back (std::async (std::launch::async,
                                         [&start, store]
                                         {
                                             start.arrive_and_wait();
                                             store->save();
                                         }));

        for (auto& save : saves)
            ASSERT_NO_THROW (save.get()) << "in round " << round;
        for (const auto* name : { "ResTreeCache.data", "ResTreeConfig.json", "TagsConfig.json" })
            EXPECT_TRUE (data.dataFile (name).existsAsFile()) << name;
    }
}
} // namespace
