// A VST2 host may open an effect's editor on its UI thread while it makes and closes other effects on another. JUCE's
// wrapper lets the host's thread stand in for its message thread both while it makes an effect and while it opens,
// idles and closes an editor.

#include "host/HostedPlugin.h"
#include "host/Vst2Effect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

#include <X11/Xlib.h>

using namespace test;
using namespace std::chrono_literals;

namespace
{
using Clock = std::chrono::steady_clock;

/** Waits until `done`, or for at most `longest`; says whether it is done. */
bool waitUntil (const std::function<bool()>& done, Clock::duration longest = 10s)
{
    for (const auto end = Clock::now() + longest; !done(); std::this_thread::sleep_for (1ms))
        if (Clock::now() > end)
            return false;
    return true;
}

/** A window of the host's on the display, into which editors open. */
class Vst2EditorThreads : public testing::Test
{
protected:
    Vst2EditorThreads()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            throw std::runtime_error ("no display");
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1600, 900, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~Vst2EditorThreads() override
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    void* hostWindow() const { return reinterpret_cast<void*> (window); }

private:
    Display* display = nullptr;
    Window window = 0;
};

/** Opens the editor of `edited` in `window`. */
void openEditor (const Vst2Effect& edited, void* window)
{
    void* rect = nullptr;
    edited.dispatch (vst2::effEditGetRect, 0, 0, &rect);
    edited.dispatch (vst2::effEditOpen, 0, 0, window);
}

/** The module's entry, called with a host of the test's. */
class Entry
{
public:
    Entry() : module (dlopen (modulePath (Format::vst2).c_str(), RTLD_NOW))
    {
        if (module == nullptr)
            throw std::runtime_error (dlerror());
    }
    ~Entry() { dlclose (module); }
    Entry (const Entry&) = delete;
    Entry& operator= (const Entry&) = delete;

    vst2::AEffect* make (vst2::audioMasterCallback host) const
    {
        auto* const effect =
            reinterpret_cast<vst2::AEffect* (*) (vst2::audioMasterCallback)> (dlsym (module, "VSTPluginMain")) (host);
        if (effect != nullptr)
            send (effect, vst2::effOpen);
        return effect;
    }

    static void close (vst2::AEffect* effect) { send (effect, vst2::effClose); }

private:
    static void send (vst2::AEffect* effect, int opcode) { effect->dispatcher (effect, opcode, 0, 0, nullptr, 0.0f); }

    void* const module;
};

/** Fails the test where a call has not returned in time, and ends its process, which nothing could end otherwise. */
void expectReturnsInTime (const std::function<void()>& call, const char* what)
{
    std::atomic<bool> returned = false;
    std::thread calling (
        [&]
        {
            call();
            returned = true;
        });
    if (!waitUntil ([&] { return returned.load(); }, 20s))
    {
        ADD_FAILURE() << what << " has not returned";
        std::fflush (nullptr);
        std::_Exit (EXIT_FAILURE);
    }
    calling.join();
}

// Called by the plug-in inside a making, whose thread it holds meanwhile where the test says so.
std::function<void()> onVersion;

long hostOfTheMaking (vst2::AEffect*, int opcode, int, long, void*, float)
{
    if (opcode != vst2::audioMasterVersion)
        return 0;
    if (onVersion)
        std::exchange (onVersion, nullptr)();
    return 2400;
}
} // namespace

// While an editor is open, JUCE's own message thread is stopped and the editor's thread stands in for it in its
// calls. A thread that made an effect while the editor was being opened must not go on standing in for it: its closes
// would run at once, while the editor's thread idles and delivers the messages of the closing effect.
TEST_F (Vst2EditorThreads, AThreadThatMadeAnEffectWhileAnEditorOpenedLeavesItsClosesToTheEditorsIdle)
{
    const Entry entry;
    auto* const closing = entry.make (hostOfTheMaking);
    ASSERT_NE (closing, nullptr);

    std::atomic<bool> editorMade = false, making = false, editorOpen = false, closeBegins = false, idling = false,
                      closed = false;
    std::jthread ui (
        [&]
        {
            const Vst2Effect edited;
            editorMade = true;
            ASSERT_TRUE (waitUntil ([&] { return making.load(); }));
            openEditor (edited, hostWindow());
            editorOpen = true;

            // Long enough for a close that runs at once to be over.
            ASSERT_TRUE (waitUntil ([&] { return closeBegins.load(); }));
            std::this_thread::sleep_for (300ms);
            idling = true;
            EXPECT_TRUE (waitUntil (
                [&]
                {
                    edited.dispatch (vst2::effEditIdle);
                    return closed.load();
                }));
            edited.dispatch (vst2::effEditClose);
        });

    // The editor opens in the middle of the making, unless the making keeps it out.
    ASSERT_TRUE (waitUntil ([&] { return editorMade.load(); }));
    onVersion = [&]
    {
        making = true;
        waitUntil ([&] { return editorOpen.load(); }, 300ms);
    };
    auto* const made = entry.make (hostOfTheMaking);
    ASSERT_NE (made, nullptr);
    ASSERT_TRUE (waitUntil ([&] { return editorOpen.load(); }));

    closeBegins = true;
    Entry::close (closing);
    const bool closedBeforeTheIdle = !idling;
    closed = true;
    ui.join();
    Entry::close (made);
    EXPECT_FALSE (closedBeforeTheIdle);
}

// A host may close an effect while it answers the making of another. With an editor open elsewhere, the close runs
// in that editor's idle, which must not wait for the making to end.
TEST_F (Vst2EditorThreads, AnEffectClosedInsideAMakingWhileAnEditorIsOpenElsewhereClosesInThatEditorsIdle)
{
    const Entry entry;
    auto* const closing = entry.make (hostOfTheMaking);
    ASSERT_NE (closing, nullptr);

    std::atomic<bool> editorOpen = false;
    std::jthread ui (
        [&] (const std::stop_token& stop)
        {
            const Vst2Effect edited;
            openEditor (edited, hostWindow());
            editorOpen = true;
            for (; !stop.stop_requested(); std::this_thread::sleep_for (10ms))
                edited.dispatch (vst2::effEditIdle);
            edited.dispatch (vst2::effEditClose);
        });
    ASSERT_TRUE (waitUntil ([&] { return editorOpen.load(); }));

    bool closedInside = false;
    onVersion = [&]
    {
        Entry::close (closing);
        closedInside = true;
    };
    vst2::AEffect* made = nullptr;
    expectReturnsInTime ([&] { made = entry.make (hostOfTheMaking); }, "the making");
    ASSERT_NE (made, nullptr);
    EXPECT_TRUE (closedInside);
    Entry::close (made);
}

// A host may close an effect whose editor is still open. JUCE's own message thread, stopped while the editor is open,
// must not run again before the editor's window has gone.
TEST_F (Vst2EditorThreads, AnEffectClosedWithItsEditorOpenTakesTheEditorAlongBeforeTheMessageThreadRunsAgain)
{
    const Entry entry;
    for (int round = 0; round < 5; ++round)
    {
        auto* const effect = entry.make (hostOfTheMaking);
        ASSERT_NE (effect, nullptr);
        void* rect = nullptr;
        effect->dispatcher (effect, vst2::effEditGetRect, 0, 0, &rect, 0.0f);
        effect->dispatcher (effect, vst2::effEditOpen, 0, 0, hostWindow(), 0.0f);
        for (int idle = 0; idle < 10; ++idle)
        {
            effect->dispatcher (effect, vst2::effEditIdle, 0, 0, nullptr, 0.0f);
            std::this_thread::sleep_for (10ms);
        }
        Entry::close (effect);
    }
}

// Whatever the order in which the two threads meet, nothing of the one reaches what the other is ending.
TEST_F (Vst2EditorThreads, AnEditorOpensIdlesAndClosesWhileOtherEffectsAreMadeAndClosedElsewhere)
{
    constexpr int makings = 20;
    std::atomic<bool> ready = false;
    std::atomic<int> openings = 0;

    std::jthread ui (
        [&] (const std::stop_token& stop)
        {
            std::mt19937 random (7);
            const auto pause = [&] (int mostMs)
            { std::this_thread::sleep_for (std::chrono::milliseconds (random() % (unsigned) (mostMs + 1))); };

            // Once alone, so that what JUCE's window system first reads of the display is read before the race.
            const Vst2Effect edited;
            openEditor (edited, hostWindow());
            edited.dispatch (vst2::effEditClose);
            ready = true;

            while (!stop.stop_requested())
            {
                pause (100);
                openEditor (edited, hostWindow());
                ++openings;
                for (int idle = (int) (random() % 6); idle > 0 && !stop.stop_requested(); --idle)
                {
                    pause (40);
                    edited.dispatch (vst2::effEditIdle);
                }
                edited.dispatch (vst2::effEditClose);
            }
        });
    ASSERT_TRUE (waitUntil ([&] { return ready.load(); }, 60s));

    std::mt19937 random (11);
    for (int round = 0; round < makings; ++round)
    {
        const Vst2Effect other;
        other.start (48000.0f, 256);
        std::this_thread::sleep_for (std::chrono::milliseconds (random() % 60));
    }
    ui.request_stop();
    ui.join();
    EXPECT_GT (openings.load(), 0);
}
