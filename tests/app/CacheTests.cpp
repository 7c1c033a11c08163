/*
 * Checks the cached file tree against real folders, links and damaged data. Each test gets a
 * temporary data folder with a small tree in it and works on the cache through a `User`. Where the
 * file matters, the User's life is ended before the file is examined, and a new User reads it
 * again. A Python script gives an independent verdict on the file's contents.
 */
#include "app/AppFixtures.h"
#include "app/stores/MvlResTreeCache.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <fstream>

namespace
{
using testing::ElementsAre;
using testing::IsEmpty;

struct FileTreeCache : testing::Test
{
    FileTreeCache()
    {
        file.getParentDirectory().createDirectory();
        // a.WAV has its extension in capitals, and b.wav.txt has it in the wrong place. The tests
        // expect the first in the cache and not the second.
        for (const auto* name : { "a.WAV", "b.wav.txt", "sub/.hidden.wav", "sub/c.cwav", "sub/deep/d.wav" })
            test::writeFile (root.getChildFile (name));
    }

    juce::String path (const juce::String& name = {}) const { return root.getChildFile (name).getFullPathName(); }

    /** The names in a cached folder. */
    test::Texts cached (const juce::String& folder) const
    {
        // Callers keep a User alive meanwhile. The table stays in a variable so that `node` can
        // point into it. An unknown folder gives an empty list.
        auto table = MvlResTreeCache::get()->getNodeTable();
        test::Texts names;
        if (const auto* node = unst::findNode (table, path (folder)))
            for (const auto& [key, child] : node->children)
                names.push_back (juce::File (child.path).getFileName());

        return names;
    }

    // Declared first, as `file` and `root` are initialised from it.
    test::TemporaryDataFolder data;
    juce::File file = data.dataFile ("ResTreeCache.data"), root = data.file ("irs");
};

TEST_F (FileTreeCache, HoldsWhatPythonFindsDespiteLinksToAncestors)
{
    // Quotes and letters beyond ASCII have to survive the JSON in the file.
    test::writeFile (root.getChildFile (juce::String::fromUTF8 ("\"Grön\" 4×12.wav")));
    root.getChildFile ("empty.wav").createDirectory();
    // These links lead to folders that contain them, so a scan that followed them blindly would go
    // round in circles.
    root.createSymbolicLink (root.getChildFile ("loop"), false);
    root.createSymbolicLink (root.getChildFile ("sub/loop"), false);
    data.folder().createSymbolicLink (root.getChildFile ("up"), false);

    MvlResTreeCache::NodeTable scanned;
    {
        // The User goes before the script runs, so that the file is written by then.
        const MvlResTreeCache::User cache;
        cache->scanFolders ({ path() });
        scanned = cache->getNodeTable();
    }
    EXPECT_EQ (test::runScript ("check_cache.py", { file.getFullPathName(), path() }), "ok");
    EXPECT_TRUE (MvlResTreeCache::User()->getNodeTable() == scanned);
}

TEST_F (FileTreeCache, ANameThatIsNotUtf8IsLeftOut)
{
    // The byte 0x80 cannot start a UTF-8 character. The stream is a temporary that only creates an
    // empty file of that name.
    std::ofstream (path ("sub/deep").toStdString() + "/\x80" + std::string (200, 'x') + ".wav");

    const MvlResTreeCache::User cache;
    cache->scanFolders ({ path() });
    EXPECT_THAT (cached ("sub/deep"), ElementsAre ("d.wav"));
}

TEST_F (FileTreeCache, ARescanReplacesOneTreeAndFollowsOtherLinks)
{
    const MvlResTreeCache::User cache;
    cache->scanFolders ({ path(), data.path ("absent") });
    root.getChildFile ("a.WAV").deleteFile();
    // This link leads to a folder that does not contain it, so its target's files are expected
    // below it.
    root.getChildFile ("sub/deep").createSymbolicLink (root.getChildFile ("link"), false);

    cache->scanFolders ({ path() });
    EXPECT_THAT (cached (""), ElementsAre ("link", "sub"));
    EXPECT_THAT (cached ("link"), ElementsAre ("d.wav"));

    MvlResTreeManager::get()->removePath (path());
    // The first scan gave the absent folder a node, and neither the rescan nor the removal of the
    // other tree touches it.
    EXPECT_THAT (cache->getNodeTable(), ElementsAre (testing::Key (juce::String (data.path ("absent")))));
}

TEST_F (FileTreeCache, FileEditsLeaveSiblingsAndFoldersAlone)
{
    const MvlResTreeCache::User cache;
    cache->scanFolders ({ path() });

    // Folders among the paths are passed over by both calls: `deep` stays and keeps d.wav. The
    // added new.wav does not exist on disk, as edits go by path alone.
    cache->removeFiles (path ("sub"), { path ("sub/c.cwav"), path ("sub/deep") });
    cache->addFiles (path ("sub"), { path ("sub/new.wav"), path ("sub/deep") });
    EXPECT_THAT (cached ("sub"), ElementsAre (".hidden.wav", "deep", "new.wav"));

    cache->replaceFiles (path ("sub"), { path ("sub/only.wav") });
    // `subway` begins like `sub` but is not in the tree. Adding to it must neither change `sub`
    // nor create a folder.
    cache->addFiles (path ("subway"), { path ("subway/x.wav") });
    EXPECT_THAT (cached ("sub"), ElementsAre ("deep", "only.wav"));
    EXPECT_THAT (cached ("sub/deep"), ElementsAre ("d.wav"));
    EXPECT_THAT (cached (""), ElementsAre ("a.WAV", "sub"));
}

TEST_F (FileTreeCache, AFullDiskKeepsTheOldFile)
{
    MvlResTreeCache::User()->scanFolders ({ path() });
    {
        // Declared before the User, so that the limit still holds while the User is destroyed.
        const test::ScopedFileSizeLimit fullDisk (10);
        const MvlResTreeCache::User cache;
        // Drops a.WAV from the cached tree but not from the disk, so the script would notice if
        // this state reached the file.
        cache->replaceFiles (path(), {});
        cache->save();
    }
    EXPECT_EQ (test::runScript ("check_cache.py", { file.getFullPathName(), path() }), "ok");
}

TEST_F (FileTreeCache, ADamagedFileGivesAnEmptyCache)
{
    const auto load = [&] (const juce::String& text, double partToKeep = 1.0)
    {
        juce::MemoryOutputStream bytes;
        // The temporary compressor writes its last bytes when it is destroyed, at the end of this
        // statement and before `bytes` is read.
        juce::GZIPCompressorOutputStream (bytes).writeString (text);
        file.replaceWithData (bytes.getData(), static_cast<std::size_t> (bytes.getDataSize() * partToKeep));
        return MvlResTreeCache::User()->getNodeTable().size();
    };

    const juce::String good = R"({"nodes":[{"path":"/a"}]})";
    // 200,000 nested folders: a reader that recursed into them without a limit could exhaust the
    // stack.
    const auto deep = juce::String::repeatedString (R"({"path":"/","childs":[)", 200'000)
                      + juce::String::repeatedString ("]}", 200'000);

    // The intact text loads one node, which shows that the zeros below come from the damage.
    EXPECT_EQ (load (good), 1u);
    EXPECT_EQ (load (good, 0.5), 0u);
    // One malformed `childs` costs the whole table, the well-formed node /a included.
    EXPECT_EQ (load (R"({"nodes":[{"path":"/a"},{"path":"/b","childs":{}}]})"), 0u);
    EXPECT_EQ (load (R"({"nodes":[{"path":"/a","childs":[7]}]})"), 0u);
    EXPECT_EQ (load (R"({"nodes":[)" + deep + "]}"), 0u);

    // The same JSON without compression is refused as well.
    test::writeFile (file, good);
    EXPECT_THAT (MvlResTreeCache::User()->getNodeTable(), IsEmpty());
}
} // namespace
