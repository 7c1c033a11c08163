/*
 * Checks how the platform layer finds folders, language and program paths, and how it moves and
 * renames files. Scoped environment variables set up each lookup and end with their block, so that
 * cases do not leak into one another. The file tests work on temporary folders and compare both
 * ends after a failure as well as after a success. The results of moveFile and
 * renameWithoutReplacing are errors: true means that the call failed.
 */
#include "platform/System.h"

#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <filesystem>

using platform::Folder;

TEST (Folders, FollowTheXdgRules)
{
    const test::TemporaryFolder folder;
    const test::ScopedEnvironment home ("HOME", folder.path());

    // Unset, empty and relative values are treated alike: the folder falls back to .config under
    // HOME.
    for (const auto& ignored : std::vector<std::optional<std::string>> { std::nullopt, "", "relative" })
    {
        const test::ScopedEnvironment configHome ("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ (platform::folderPath (Folder::userConfiguration), folder.path (".config"));
    }

    const test::ScopedEnvironment configHome ("XDG_CONFIG_HOME", folder.path());
    // The file is looked up in the configuration folder set just above. It names no documents
    // folder, so that one falls back to Documents under HOME.
    folder.file ("user-dirs.dirs").replaceWithText ("XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_VIDEOS_DIR=\"/films\"\n");
    EXPECT_EQ (platform::folderPath (Folder::userConfiguration), folder.path());
    EXPECT_EQ (platform::folderPath (Folder::music), folder.path ("Musik"));
    EXPECT_EQ (platform::folderPath (Folder::videos), "/films");
    EXPECT_EQ (platform::folderPath (Folder::documents), folder.path ("Documents"));
}

TEST (Locale, ComesFromTheEnvironment)
{
    // LC_ALL wins unless it is empty. What follows a dot or an at sign is cut off, so de_AT@euro
    // gives de and AT. C names no language, and it still keeps LANG from being asked.
    const std::array<std::string, 4> cases[] {
        // LC_ALL, LANG, language, region
        { "sv_SE.UTF-8", "de_DE", "sv", "SE" },
        { "", "de_AT@euro", "de", "AT" },
        { "", "eo", "eo", "" },
        { "C.UTF-8", "de_DE", "", "" },
    };
    for (const auto& [all, lang, language, region] : cases)
    {
        const test::ScopedEnvironment first ("LC_ALL", all), second ("LANG", lang);
        EXPECT_THAT (platform::userLocale(), testing::FieldsAre (language, region));
    }
}

TEST (System, FindsTheProgramThatThisCodeIsLinkedInto)
{
    EXPECT_THAT (platform::hostExecutablePath(), testing::EndsWith ("/platform_tests"));
    // The code is linked into the test program itself, so module and executable are the same file.
    EXPECT_EQ (platform::modulePath(), platform::hostExecutablePath());
}

TEST (FileSystem, AMoveBetweenVolumesLosesNothingWhenTheDiskIsFull)
{
    const test::TemporaryFolder folder;
    const juce::TemporaryFile elsewhere (juce::File ("/dev/shm/move.wav"));
    const auto source = elsewhere.getFile().getFullPathName().toStdString();
    const auto contents = juce::String::repeatedString ("x", 5000);

    std::error_code linkError;
    elsewhere.getFile().replaceWithText (contents);
    // A hard link cannot cross volumes, so this error proves that the move below has to copy
    // rather than rename.
    std::filesystem::create_hard_link (source, folder.path ("link"), linkError);
    if (linkError != std::errc::cross_device_link)
        GTEST_SKIP() << "this machine has no second volume";

    folder.file ("a.wav").replaceWithText ("old");
    {
        // The limit of 1000 bytes stops the copy of 5000 partway.
        const test::ScopedFileSizeLimit fullDisk (1000);
        EXPECT_TRUE (platform::moveFile (source, folder.path ("a.wav")));
    }
    EXPECT_EQ (folder.file ("a.wav").loadFileAsString(), "old");
    // One entry means that no partial copy stays beside the old file.
    EXPECT_EQ (platform::listDirectory (folder.path()).size(), 1u);

    EXPECT_FALSE (platform::moveFile (source, folder.path ("a.wav")));
    EXPECT_EQ (folder.file ("a.wav").loadFileAsString(), contents);
    EXPECT_FALSE (elsewhere.getFile().exists());
}

TEST (FileSystem, ARenameWithoutReplacingLeavesWhateverStandsAtTheDestination)
{
    const test::TemporaryFolder folder;
    folder.file ("a.wav").replaceWithText ("mine");
    folder.file ("taken.wav").replaceWithText ("theirs");
    // A check that follows links would find nothing here and take the name for free.
    std::filesystem::create_symlink (folder.path ("nowhere"), folder.path ("dangling.wav"));

    // Its own name counts as taken too, so renaming a.wav to a.wav is refused like the others.
    for (const auto* name : { "taken.wav", "dangling.wav", "a.wav" })
        EXPECT_EQ (platform::renameWithoutReplacing (folder.path ("a.wav"), folder.path (name)), std::errc::file_exists)
            << name;

    EXPECT_EQ (folder.file ("a.wav").loadFileAsString(), "mine");
    EXPECT_EQ (folder.file ("taken.wav").loadFileAsString(), "theirs");
    EXPECT_TRUE (std::filesystem::is_symlink (folder.path ("dangling.wav")));

    EXPECT_FALSE (platform::renameWithoutReplacing (folder.path ("a.wav"), folder.path ("b.wav")));
    EXPECT_FALSE (folder.file ("a.wav").exists());
    EXPECT_EQ (folder.file ("b.wav").loadFileAsString(), "mine");
    EXPECT_EQ (platform::renameWithoutReplacing (folder.path ("a.wav"), folder.path ("c.wav")),
               std::errc::no_such_file_or_directory);
}
