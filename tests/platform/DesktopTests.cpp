#include "platform/Desktop.h"

#include "platform/Process.h"
#include "support/StubPrograms.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

using namespace testing;
using namespace std::chrono_literals;

TEST (Desktop, AnAddressReachesTheOpenerAsOneUnchangedArgument)
{
    const test::TemporaryFolder folder;
    const test::StubPrograms stubs;
    EXPECT_FALSE (platform::openDocument ("https://h/")) << "no opener is installed yet";

    stubs.add ("xdg-open");
    EXPECT_FALSE (platform::openDocument (""));
    EXPECT_FALSE (platform::openDocument ("--manual"));

    const auto address = "https://h/$(/bin/touch " + folder.path ("x") + ") 'a' \"b\"; c";
    ASSERT_TRUE (platform::openDocument (address));
    EXPECT_THAT (stubs.takeArguments ("xdg-open"), ElementsAre (address));
    EXPECT_FALSE (folder.file ("x").exists());
}

TEST (Desktop, RevealingAsksTheFileManagerAndFallsBackToTheFolder)
{
    const test::StubPrograms stubs;
    stubs.add ("xdg-open");
    stubs.add ("dbus-send");
    EXPECT_TRUE (platform::revealFile ("/irs/p$(x), y/a.wav"));
    EXPECT_THAT (stubs.takeArguments ("dbus-send"), Contains ("array:string:file:///irs/p%24%28x%29%2C%20y/a.wav"));
    EXPECT_FALSE (stubs.hasRun ("xdg-open"));

    stubs.add ("dbus-send", 1);
    EXPECT_TRUE (platform::revealFile ("/irs/p$(x), y/a.wav"));
    EXPECT_THAT (stubs.takeArguments ("xdg-open"), ElementsAre ("/irs/p$(x), y"));
}

TEST (Process, AProgramThatHangsIsGivenUp)
{
    EXPECT_TRUE (platform::runProgram ({ "true" }, 60s));
    EXPECT_FALSE (platform::runProgram ({ "sleep", "1000" }, 20ms));
}

class Trash : public Test
{
protected:
    bool createAndTrash (const juce::String& contents)
    {
        folder.file ("my cab.wav").replaceWithText (contents);
        return platform::moveToTrash (folder.path ("my cab.wav"));
    }

    test::TemporaryFolder folder, data;
    test::ScopedEnvironment dataHome { "XDG_DATA_HOME", data.path() };
};

TEST_F (Trash, KeepsFilesOfTheSameNameApartAndRecordsWhereTheyWere)
{
    ASSERT_TRUE (createAndTrash ("first"));
    ASSERT_TRUE (createAndTrash ("second"));

    EXPECT_FALSE (folder.file ("my cab.wav").exists());
    EXPECT_EQ (data.file ("Trash/files/my cab.wav").loadFileAsString(), "first");
    EXPECT_EQ (data.file ("Trash/files/my cab.2.wav").loadFileAsString(), "second");
    EXPECT_THAT (data.file ("Trash/info/my cab.2.wav.trashinfo").loadFileAsString().toStdString(),
                 StartsWith ("[Trash Info]\nPath=" + folder.path() + "/my%20cab.wav\nDeletionDate=2"));
    EXPECT_TRUE (platform::moveToTrash (folder.path ("missing.wav")));
}

TEST_F (Trash, AFileStaysWhenTheTrashIsBlockedOrFull)
{
    data.file ("Trash").create();
    EXPECT_FALSE (createAndTrash ("kept"));

    data.file ("Trash").deleteFile();
    {
        const test::ScopedFileSizeLimit fullDisk (10);
        EXPECT_FALSE (platform::moveToTrash (folder.path ("my cab.wav")));
    }
    EXPECT_EQ (folder.file ("my cab.wav").loadFileAsString(), "kept");
    EXPECT_EQ (data.folder().findChildFiles (juce::File::findFiles, true).size(), 0);
}
