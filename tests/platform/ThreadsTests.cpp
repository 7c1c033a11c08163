/*
 * Checks that a platform::WithoutPipeSignal keeps SIGPIPE from its thread while it lives and
 * afterwards leaves the thread's signals as they would have been without it. Small helpers read
 * and change the mask and the pending signals of the calling thread, and a write to a closed
 * socket pair raises the signal. The bodies run on threads of their own, because a signal mask
 * belongs to one thread and is inherited by the threads it starts.
 */
#include "platform/Threads.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
bool blocked (int signal)
{
    sigset_t mask;
    // Without a new set the call changes nothing and just reports the current mask.
    pthread_sigmask (SIG_BLOCK, nullptr, &mask);
    return sigismember (&mask, signal) == 1;
}

bool pending (int signal)
{
    sigset_t signals;
    sigpending (&signals);
    return sigismember (&signals, signal) == 1;
}

/** A write to a socket whose reader has gone, as a client's to an X server that has died: it raises SIGPIPE on the
    thread that writes. */
bool writeToAGoneReader()
{
    int ends[2];
    if (socketpair (AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return false;
    // The reader has to be closed before the write, or the byte would be buffered and the write
    // would succeed.
    close (ends[1]);
    const char byte = 0;
    const bool failed = write (ends[0], &byte, 1) < 0;
    close (ends[0]);
    return failed;
}

void setMask (int how, int signal)
{
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, signal);
    pthread_sigmask (how, &signals, nullptr);
}

void takePending (int signal)
{
    sigset_t signals;
    sigemptyset (&signals);
    sigaddset (&signals, signal);
    // A timeout of zero makes the wait return at once when nothing is pending.
    constexpr timespec now {};
    sigtimedwait (&signals, nullptr, &now);
}

// Global because the handler is a plain function pointer and can capture nothing.
int caught = 0;

/** Runs on a thread of its own, so that what it does to its mask and to SIGPIPE's handler ends with it. */
template <typename Body>
void onAThreadOfItsOwn (Body body)
{
    std::thread (body).join();
}
} // namespace

TEST (WithoutPipeSignal, AWriteToAGoneReaderFailsAndTheThreadTakesSigpipeAgainAfterwards)
{
    onAThreadOfItsOwn (
        []
        {
            {
                const platform::WithoutPipeSignal quiet;
                EXPECT_TRUE (blocked (SIGPIPE));
                EXPECT_TRUE (writeToAGoneReader());
            }
            EXPECT_FALSE (blocked (SIGPIPE));
            // Had the signal been left pending, unblocking would have delivered it, and its
            // default action ends the process.
            EXPECT_FALSE (pending (SIGPIPE));
        });
}

TEST (WithoutPipeSignal, GivesBackOnlyItsOwnSignalAndLeavesWhatTheThreadBlockedMeanwhile)
{
    onAThreadOfItsOwn (
        []
        {
            {
                const platform::WithoutPipeSignal quiet;
                // Restoring a whole saved mask at the end would undo this block as well.
                setMask (SIG_BLOCK, SIGUSR2);
            }
            EXPECT_FALSE (blocked (SIGPIPE));
            EXPECT_TRUE (blocked (SIGUSR2));

            // The thread blocks SIGPIPE itself this time, so neither of the nested objects may
            // unblock it.
            setMask (SIG_BLOCK, SIGPIPE);
            {
                const platform::WithoutPipeSignal quiet;
                const platform::WithoutPipeSignal nested;
            }
            EXPECT_TRUE (blocked (SIGPIPE));
        });
}

TEST (WithoutPipeSignal, LeavesAHandlerOfTheHostsTheSignalsThatItWouldHaveSeen)
{
    struct sigaction handler
    {
    }, before {};
    handler.sa_handler = [] (int) { ++caught; };
    sigaction (SIGPIPE, &handler, &before);
    caught = 0;

    onAThreadOfItsOwn (
        []
        {
            {
                const platform::WithoutPipeSignal quiet;
                writeToAGoneReader();
                EXPECT_EQ (caught, 0);
            }
            // The signal is held back while quiet lives and reaches the handler when it ends: 0
            // calls inside, 1 after.
            EXPECT_EQ (caught, 1);
        });
    sigaction (SIGPIPE, &before, nullptr);
}

TEST (WithoutPipeSignal, KeepsASignalThatWasPendingBeforeAndDropsOnlyItsOwn)
{
    onAThreadOfItsOwn (
        []
        {
            setMask (SIG_BLOCK, SIGPIPE);
            writeToAGoneReader();
            {
                const platform::WithoutPipeSignal quiet;
                // Ordinary signals do not queue, so this one merges with the one already pending.
                // Dropping it would lose the thread's earlier signal.
                writeToAGoneReader();
            }
            EXPECT_TRUE (pending (SIGPIPE));

            takePending (SIGPIPE);
            {
                const platform::WithoutPipeSignal outer;
                {
                    const platform::WithoutPipeSignal inner;
                    // The inner object drops this one while the outer still blocks; the write
                    // after it is left to the outer.
                    writeToAGoneReader();
                }
                writeToAGoneReader();
            }
            EXPECT_FALSE (pending (SIGPIPE));
        });
}

TEST (WithoutPipeSignal, ThreadsStartedMeanwhileTakeNoSigpipeAndThoseStartedAfterDo)
{
    onAThreadOfItsOwn (
        []
        {
            // Both start at the opposite of what is expected, so that a body that did not run
            // fails the test.
            bool startedMeanwhile = false, startedAfter = true;
            {
                const platform::WithoutPipeSignal quiet;
                onAThreadOfItsOwn ([&] { startedMeanwhile = blocked (SIGPIPE) && writeToAGoneReader(); });
            }
            onAThreadOfItsOwn ([&] { startedAfter = blocked (SIGPIPE); });
            EXPECT_TRUE (startedMeanwhile);
            EXPECT_FALSE (startedAfter);
        });
}
