/*
 * Exercises the opening, revealing, starting and trashing of the platform layer and looks at what
 * they leave behind. Stub programs take the place of the desktop's tools and hand back the
 * arguments they received. The process tests start real children and ask the kernel whether they
 * still exist once their end was reported. The trash tests point XDG_DATA_HOME at a temporary
 * folder, so that they fill and read a trash of their own.
 */
#include "platform/Desktop.h"

#include "platform/Process.h"
#include "support/StubPrograms.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <csignal>
#include <thread>

using namespace testing;
using namespace std::chrono_literals;

TEST (Desktop, AnAddressReachesTheOpenerAsOneUnchangedArgument)
{
    const test::TemporaryFolder folder;
    const test::StubPrograms stubs;
    EXPECT_FALSE (platform::openDocument ("https://h/")) << "no opener is installed yet";

    stubs.add ("xdg-open");
    // Both are refused although an opener is installed by now; with leading dashes xdg-open would
    // take the address for an option.
    EXPECT_FALSE (platform::openDocument (""));
    EXPECT_FALSE (platform::openDocument ("--manual"));

    // A shell would run the touch, strip the quotes and split at the semicolon. The file x would
    // then appear in the folder, so its absence shows that no shell parsed the address.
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
    // The comma has to become %2C because dbus-send splits an array into its elements at commas;
    // the slashes stay.
    EXPECT_THAT (stubs.takeArguments ("dbus-send"), Contains ("array:string:file:///irs/p%24%28x%29%2C%20y/a.wav"));
    EXPECT_FALSE (stubs.hasRun ("xdg-open"));

    stubs.add ("dbus-send", 1);
    EXPECT_TRUE (platform::revealFile ("/irs/p$(x), y/a.wav"));
    EXPECT_THAT (stubs.takeArguments ("xdg-open"), ElementsAre ("/irs/p$(x), y"));
}

namespace
{
/** Whether a process is there, running or ended and not yet reaped. */
bool exists (int processId)
{
    // Signal 0 sends nothing and asks whether the process id is still taken, which it is until the
    // parent has reaped the child.
    return ::kill (processId, 0) == 0;
}

// Gives up after 20 s and then returns running, so that a hang fails the caller's comparison
// instead of blocking the tests.
platform::StartedProgram::State awaitEnd (platform::StartedProgram& program)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    auto state = program.poll();

    for (; state == platform::StartedProgram::State::running && std::chrono::steady_clock::now() < deadline;
         state = program.poll())
        std::this_thread::sleep_for (2ms);

    return state;
}
} // namespace

TEST (Process, AStartedProgramSaysHowItEndedAndIsReaped)
{
    using State = platform::StartedProgram::State;
    const std::pair<std::vector<std::string>, State> runs[] = {
        { { "true" }, State::succeeded },
        { { "false" }, State::failed },
        { { "sh", "-c", "kill -KILL $$" }, State::failed },
    };

    for (const auto& [arguments, ending] : runs)
    {
        auto program = platform::startProgram (arguments);
        ASSERT_TRUE (program.has_value()) << arguments[0];
        EXPECT_EQ (awaitEnd (*program), ending) << arguments.back();
        EXPECT_FALSE (exists (program->processId())) << arguments.back();
    }

    EXPECT_FALSE (platform::startProgram ({ "no such program here" }).has_value());
}

// A host may reap every child of its process, the plug-in's too; that is no sign that the program failed.
TEST (Process, AProgramThatTheProcessReapedItselfEndedInAWayNotKnown)
{
    struct sigaction ignore
    {
    }, before {};
    // With SIGCHLD ignored the kernel discards ended children itself, and a later wait finds
    // neither child nor exit status.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ (::sigaction (SIGCHLD, &ignore, &before), 0);

    auto program = platform::startProgram ({ "true" });
    ASSERT_TRUE (program.has_value());
    const auto state = awaitEnd (*program);
    ::sigaction (SIGCHLD, &before, nullptr);

    EXPECT_EQ (state, platform::StartedProgram::State::unknown);
}

TEST (Process, AProgramThatNobodyWatchesIsReapedByTheNextStart)
{
    int processId = 0;
    {
        // Goes out of scope without a poll, which leaves an unreaped child behind; the test keeps
        // its id to look for it.
        const auto program = platform::startProgram ({ "true" });
        ASSERT_TRUE (program.has_value());
        processId = program->processId();
    }

    std::this_thread::sleep_for (200ms);
    ASSERT_TRUE (exists (processId)) << "it has ended, and waits to be reaped";
    EXPECT_TRUE (platform::launchProgram ({ "true" }));
    EXPECT_FALSE (exists (processId));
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

    // Declared before dataHome, whose initialiser needs the path of data.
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
    // A file that is not there counts as moved.
    EXPECT_TRUE (platform::moveToTrash (folder.path ("missing.wav")));
}

TEST_F (Trash, AFileStaysWhenTheTrashIsBlockedOrFull)
{
    // A plain file stands where the trash folder would have to be made.
    data.file ("Trash").create();
    EXPECT_FALSE (createAndTrash ("kept"));

    data.file ("Trash").deleteFile();
    {
        // The heading of the record, [Trash Info], has 12 characters and cannot fit within 10
        // bytes, although the 4 bytes of the file itself would.
        const test::ScopedFileSizeLimit fullDisk (10);
        EXPECT_FALSE (platform::moveToTrash (folder.path ("my cab.wav")));
    }
    EXPECT_EQ (folder.file ("my cab.wav").loadFileAsString(), "kept");
    // A failed move must take back whatever it had begun, the record included.
    EXPECT_EQ (data.folder().findChildFiles (juce::File::findFiles, true).size(), 0);
}
