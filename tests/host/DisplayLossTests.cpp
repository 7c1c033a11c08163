// The plug-in talks to the X server from its message thread. When the server goes away (a remote session that drops,
// a display that restarts), the process is the host's, with every other track in it.

#include "host/HostObject.h"
#include "host/HostRunLoop.h"
#include "host/HostedPlugin.h"
#include "host/Vst2Effect.h"
#include "host/Vst3Host.h"
#include "host/XServer.h"

#include <gtest/gtest.h>
#include <pluginterfaces/gui/iplugview.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace test;

namespace
{
using Clock = std::chrono::steady_clock;

/** The exit status of the child, or -1 if it has not ended within `limit`, after which it is killed. */
int statusOf (pid_t child, std::chrono::seconds limit)
{
    for (const auto end = Clock::now() + limit; Clock::now() < end;)
    {
        int status = 0;
        if (waitpid (child, &status, WNOHANG) == child)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    kill (child, SIGKILL);
    waitpid (child, nullptr, 0);
    return -1;
}
/** Plays blocks of noise for a while, again and again as told; returns how many it played the last time. */
class Playing
{
public:
    virtual ~Playing() = default;
    virtual long playFor (std::chrono::milliseconds) = 0;
};

class PlayingVst2 final : public Playing
{
public:
    PlayingVst2() { effect.start (48000.0f, 256); }

    long playFor (std::chrono::milliseconds time) override
    {
        long blocks = 0;
        for (const auto end = Clock::now() + time; Clock::now() < end; ++blocks)
            effect.process (inputs.data(), outputs.data(), 256);
        return blocks;
    }

    const Vst2Effect effect;

private:
    std::vector<std::vector<float>> samples = std::vector (6, std::vector<float> (256, 0.25f));
    std::array<float*, 4> inputs { samples[0].data(), samples[1].data(), samples[2].data(), samples[3].data() };
    std::array<float*, 2> outputs { samples[4].data(), samples[5].data() };
};

class PlayingVst3 final : public Playing
{
public:
    long playFor (std::chrono::milliseconds time) override
    {
        long blocks = 0;
        for (const auto end = Clock::now() + time; Clock::now() < end; ++blocks)
            host.play (block);
        return blocks;
    }

    Vst3Host host { 48000.0, 256 };

private:
    Vst3Host::Block block { 256 };
};

/** What the child of the test below reached when its own connection broke: one handler hands it on to the next. */
XIOErrorHandler handedOnBy = nullptr;
bool hostsHandlerReached = false;

int hostsHandler (Display*)
{
    hostsHandlerReached = true;
    return 0;
}

// Another module's, set after the plug-in's, which hands on what is not its own.
int latersHandler (Display* display)
{
    return handedOnBy (display);
}

// After the handlers, Xlib ends the process unless this does.
void endChild (Display*, void*)
{
    _exit (hostsHandlerReached ? 0 : 3);
}

using DisplayLoss = testing::TestWithParam<Format>;
INSTANTIATE_TEST_SUITE_P (, DisplayLoss, testing::Values (Format::vst2, Format::vst3));

/** How the host's connection to the X server breaks. */
enum class Loss
{
    serverDies, ///< at once, without a word to its clients.
    /** Between a client's look for what it can read and its next write: the write finds the connection closed before
        any read has. */
    writeFindsItFirst,
};

/** Runs the host's part in a process of its own on an X server of its own, and gives the exit status that the part
    returns, -1 if it does not end, or -2 if it is not ready to lose the server within 30 s. The part is handed a call
   that breaks the connections to the server as `loss` says, and returns once they are. */
int statusOfAHostThatLosesItsServer (const std::function<int (const std::function<void()>& loseTheServer)>& hostsPart,
                                     Loss loss = Loss::serverDies)
{
    XServer server;
    std::optional<XRelay> relay;
    if (loss == Loss::writeFindsItFirst)
        relay.emplace (server.display);
    const auto display = relay ? relay->display : server.display;
    int ready[2], gone[2];
    if (server.display == ":" || display == ":" || pipe (ready) != 0 || pipe (gone) != 0)
        throw std::runtime_error ("no X server for the host");

    // Made before the relay starts, while this process has no other thread: a thread that holds a lock as the process
    // forks, such as the sanitizer's allocator's, leaves the host waiting for that lock for good.
    const pid_t host = fork();
    if (host < 0)
        throw std::runtime_error ("no process for the host");
    if (host == 0)
    {
        // A test that ends early leaves no host waiting for good to be told that the server is gone.
        close (gone[1]);
        close (ready[0]);
        setenv ("DISPLAY", display.c_str(), 1);
        _exit (hostsPart (
            [&]
            {
                (void) !write (ready[1], "r", 1);
                char c;
                (void) !read (gone[0], &c, 1);
            }));
    }
    if (relay)
        relay->start();

    // A host that ends or stalls before it is ready is no host that lost its server.
    close (ready[1]);
    close (gone[0]);
    pollfd readiness { ready[0], POLLIN, 0 };
    char c;
    if (poll (&readiness, 1, 30'000) != 1 || read (ready[0], &c, 1) != 1)
    {
        statusOf (host, std::chrono::seconds (0));
        return -2;
    }

    // Through the relay, its stop is the server's end for the host, which the server outlives: it still answers what
    // the host asked before, as a server that dies just after its answers would, so that the host never waits for good
    // for an answer that cannot come.
    if (relay)
        relay->stopReading();
    else
        server.stop();
    (void) !write (gone[1], "g", 1);
    return statusOf (host, std::chrono::seconds (30));
}
} // namespace

// The host lives on, its audio plays on, and the plug-in closes and unloads as it would have.
TEST_P (DisplayLoss, TheHostPlaysOnAndUnloadsWhenTheXServerGoesAway)
{
    const auto status = statusOfAHostThatLosesItsServer (
        [] (const auto& loseTheServer)
        {
            const auto playing = GetParam() == Format::vst2 ? std::unique_ptr<Playing> (new PlayingVst2)
                                                            : std::unique_ptr<Playing> (new PlayingVst3);

            // Long enough for the message thread to have met the server, and then to hear that it is gone.
            playing->playFor (std::chrono::milliseconds (500));
            loseTheServer();
            return playing->playFor (std::chrono::milliseconds (1500)) > 100 ? 0 : 2;
        });
    EXPECT_EQ (status, 0);
}

namespace
{
/** A window of the host's on the server, which stays when the host's own connection to it closes. */
unsigned long hostWindow()
{
    Display* const own = XOpenDisplay (nullptr);
    if (own == nullptr)
        _exit (4);
    const auto window = XCreateSimpleWindow (own, DefaultRootWindow (own), 0, 0, 900, 700, 0, 0, 0);
    XMapWindow (own, window);
    XSetCloseDownMode (own, RetainPermanent);
    XCloseDisplay (own);
    return window;
}

/** Opens the editor in the host's window, and says whether it opened; closes it again. */
class Editing
{
public:
    virtual ~Editing() = default;
    virtual bool open (unsigned long window) = 0;
    virtual void close() = 0;
};

class EditingVst2 final : public Editing
{
public:
    explicit EditingVst2 (const Vst2Effect& edited) : effect (edited) {}
    bool open (unsigned long window) override
    {
        return effect.dispatch (vst2::effEditOpen, 0, 0, reinterpret_cast<void*> (window)) != 0;
    }
    void close() override { effect.dispatch (vst2::effEditClose); }

private:
    const Vst2Effect& effect;
};

class EditingVst3 final : public Editing
{
public:
    explicit EditingVst3 (Vst3Host& edited) : host (edited) {}
    ~EditingVst3() override { close(); }

    bool open (unsigned long window) override
    {
        view = host.controller().createView (Steinberg::Vst::ViewType::kEditor);
        return view != nullptr
               && view->attached (reinterpret_cast<void*> (window), Steinberg::kPlatformTypeX11EmbedWindowID)
                      == Steinberg::kResultTrue;
    }
    void close() override
    {
        if (view != nullptr)
        {
            view->removed();
            view->release();
            view = nullptr;
        }
    }

private:
    Vst3Host& host;
    Steinberg::IPlugView* view = nullptr;
};

/** A host of the format, and its way to the plug-in's editor, which ends first. */
std::pair<std::unique_ptr<Playing>, std::unique_ptr<Editing>> editedHost (Format format)
{
    if (format == Format::vst2)
    {
        auto vst2 = std::make_unique<PlayingVst2>();
        auto editing = std::make_unique<EditingVst2> (vst2->effect);
        return { std::move (vst2), std::move (editing) };
    }
    auto vst3 = std::make_unique<PlayingVst3>();
    auto editing = std::make_unique<EditingVst3> (vst3->host);
    return { std::move (vst3), std::move (editing) };
}

/** The host's part of the tests below: opens the editor, loses the server, closes the editor and opens it again. */
int editAcrossTheLoss (const std::function<void()>& loseTheServer)
{
    const auto window = hostWindow();
    auto [playing, editing] = editedHost (DisplayLoss::GetParam());

    int status = editing->open (window) ? 0 : 8;
    playing->playFor (std::chrono::milliseconds (500));
    loseTheServer();
    playing->playFor (std::chrono::milliseconds (300));
    editing->close();

    status |= editing->open (window) ? 16 : 0;
    editing->close();
    status |= playing->playFor (std::chrono::milliseconds (500)) > 50 ? 0 : 2;
    editing.reset();
    playing.reset();
    return status;
}
} // namespace

// JUCE would make a window anew on a connection that is broken, and the host would go down with it.
TEST_P (DisplayLoss, OnceTheXServerHasGoneTheEditorStaysClosedAndTheHostPlaysOn)
{
    EXPECT_EQ (statusOfAHostThatLosesItsServer (editAcrossTheLoss), 0);
}

// The editor writes to the server as it paints. A write that finds the connection closed, before any read has, raises
// SIGPIPE on the thread that made it, and that ends the process unless the host ignores the signal; a host need not.
TEST_P (DisplayLoss, WhenAWriteFindsTheXServerGoneTheEditorStaysClosedAndTheHostPlaysOn)
{
    EXPECT_EQ (statusOfAHostThatLosesItsServer (editAcrossTheLoss, Loss::writeFindsItFirst), 0);
}

namespace
{
/** The frame of a host that lends its run loop: it gives the editor the size that it asks for. */
class LendingFrame final : public HostObject<Steinberg::IPlugFrame>
{
public:
    explicit LendingFrame (HostRunLoop& lent) : loop (lent) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        if (!Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Linux::IRunLoop::iid))
            return HostObject::queryInterface (iid, object);
        *object = static_cast<Steinberg::Linux::IRunLoop*> (&loop);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* size) override
    {
        return view->onSize (size);
    }

private:
    HostRunLoop& loop;
};

/** The host's part of the test below: a host that lends the editor its run loop, which it runs on its own thread
    between blocks of audio, so that the editor reads, paints and writes to the server there. It opens the editor,
    loses the server, closes the editor and opens it again. */
int editInTheHostsLoopAcrossTheLoss (const std::function<void()>& loseTheServer)
{
    const auto window = hostWindow();
    PlayingVst3 playing;
    HostRunLoop loop;
    LendingFrame frame (loop);
    Vst3Host::Block block (256);
    const auto runFor = [&] (int turns)
    {
        loop.runUntil (
            [&]
            {
                playing.host.play (block);
                return --turns < 0;
            });
    };
    const auto open = [&]() -> Steinberg::IPlugView*
    {
        auto* const view = playing.host.controller().createView (Steinberg::Vst::ViewType::kEditor);
        if (view == nullptr)
            return nullptr;
        if (view->setFrame (&frame) == Steinberg::kResultTrue
            && view->attached (reinterpret_cast<void*> (window), Steinberg::kPlatformTypeX11EmbedWindowID)
                   == Steinberg::kResultTrue)
            return view;
        view->setFrame (nullptr);
        view->release();
        return nullptr;
    };
    const auto close = [] (Steinberg::IPlugView* view)
    {
        view->removed();
        view->setFrame (nullptr);
        view->release();
    };

    auto* const view = open();
    if (view == nullptr)
        return 8;
    int status = loop.watches() ? 0 : 32;
    runFor (100);
    loseTheServer();
    runFor (60);
    close (view);

    if (auto* const again = open())
    {
        status |= 16;
        close (again);
    }
    status |= playing.playFor (std::chrono::milliseconds (500)) > 50 ? 0 : 2;
    return status;
}
} // namespace

// A host that lends its run loop has the editor's X work done on the host's own thread, in the loop's calls and in
// the host's calls to the editor: a write there that finds the server gone must not end the host either.
using DisplayLossInTheHostsRunLoop = testing::TestWithParam<Loss>;
INSTANTIATE_TEST_SUITE_P (, DisplayLossInTheHostsRunLoop, testing::Values (Loss::serverDies, Loss::writeFindsItFirst));

TEST_P (DisplayLossInTheHostsRunLoop, OnceTheXServerHasGoneTheEditorStaysClosedAndTheHostPlaysOn)
{
    EXPECT_EQ (statusOfAHostThatLosesItsServer (editInTheHostsLoopAcrossTheLoss, GetParam()), 0);
}

// A module that sets its handler after the plug-in's and outlives the plug-in still hands a broken connection on,
// through the plug-in's handler, to the host's.
TEST_P (DisplayLoss, AHandlerThatHandsOnToThePluginsReachesTheHostsOnceThePluginIsUnloaded)
{
    XServer server;
    ASSERT_NE (server.display, ":");

    int ready[2];
    ASSERT_EQ (pipe (ready), 0);

    const pid_t host = fork();
    ASSERT_GE (host, 0);
    if (host == 0)
    {
        setenv ("DISPLAY", server.display.c_str(), 1);
        Display* const own = XOpenDisplay (nullptr);
        if (own == nullptr)
            _exit (4);
        XSetIOErrorHandler (hostsHandler);
        XSetIOErrorExitHandler (own, endChild, nullptr);

        {
            const auto playing = GetParam() == Format::vst2 ? std::unique_ptr<Playing> (new PlayingVst2)
                                                            : std::unique_ptr<Playing> (new PlayingVst3);
            playing->playFor (std::chrono::milliseconds (100));
            handedOnBy = XSetIOErrorHandler (latersHandler);
        }

        // The host's own writes race the server's end as any client's do, and a host that takes SIGPIPE would end by
        // its own write; here the host holds it back, so that its loss reaches the handlers under test.
        sigset_t pipeSignal;
        sigemptyset (&pipeSignal);
        sigaddset (&pipeSignal, SIGPIPE);
        pthread_sigmask (SIG_BLOCK, &pipeSignal, nullptr);
        (void) !write (ready[1], "r", 1);
        for (;;)
        {
            XNoOp (own);
            XSync (own, False);
        }
    }

    // A host that ends before it is ready closes the last writing end.
    close (ready[1]);
    pollfd readiness { ready[0], POLLIN, 0 };
    char c;
    const bool isReady = poll (&readiness, 1, 30'000) == 1 && read (ready[0], &c, 1) == 1;
    if (!isReady)
        statusOf (host, std::chrono::seconds (0));
    ASSERT_TRUE (isReady) << "the host was not ready within 30 s";
    server.stop();
    EXPECT_EQ (statusOf (host, std::chrono::seconds (30)), 0);
}
