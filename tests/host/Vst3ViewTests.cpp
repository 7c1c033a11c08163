// A VST3 host that opens and closes the editor on a thread of its own, with no run loop to offer. JUCE's view takes
// its message manager's lock as a new scale reaches its window's content, as it attaches again, at its removal and as
// it ends, which on any thread but the plug-in's message thread waits for that thread to answer a message; and it
// changes and reads that content, which the message thread paints. Should the message thread answer before the host's
// thread has begun to wait, the host's thread can go on, end the lock and destroy its event while the message thread
// still signals it. ThreadSanitizer sees every such time, but they are rare: the test makes as many calls as it can,
// while the message thread answers calls of the component that come one after another.

#include "app/settings/MvlSettings.h"
#include "host/HostObject.h"
#include "host/HostRunLoop.h"
#include "host/Vst3Host.h"
#include "host/Vst3Module.h"
#include "host/XServer.h"
#include "support/MessagePump.h"
#include "support/ProcessOfItsOwn.h"

#include <gtest/gtest.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <pthread.h>

using namespace test;
using namespace Steinberg;

namespace
{
// The editor's size at a scale of 1, as it opens.
constexpr int editorWidth = 1493, editorHeight = 810;

using Corners = std::array<int32, 4>;

Corners cornersOf (const ViewRect& rect)
{
    return { rect.left, rect.top, rect.right, rect.bottom };
}

Corners scaled (float scale)
{
    return { 0, 0, static_cast<int32> (editorWidth * scale), static_cast<int32> (editorHeight * scale) };
}

/** The host's frame, with a run loop or without: it gives the view that it shows the size that the view asks for, as
    the rules say, and refuses any other view. It counts the requests for other views, those on another thread than
    the host's, which made it, and those made once the host has closed it, as it may free it then. It counts its
    users, the host's own reference among them, and ends, as a host would free it, once none is left; and it counts
    the calls made after that. */
class HostFrame final : public HostObject<IPlugFrame>
{
public:
    HostFrame (IPlugView& shown, Linux::IRunLoop* offered) : view (shown), loop (offered) {}
    // Every reference that the editor took of it has been given back as the host frees it: its own, unless the host
    // let go of that too. A call that found it before the host let go of the view gives back what it holds as it
    // returns, after the host's answer: a host that frees its frame once no reference is left waits for it.
    ~HostFrame()
    {
        const auto hosts = [this] { return ended ? 0 : 1; };
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (10);
             users > hosts() && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_EQ (users, hosts()) << "references that the editor kept of the host's frame";
    }

    uint32 PLUGIN_API addRef() override { return ++users; }
    uint32 PLUGIN_API release() override
    {
        const int left = --users;
        if (left == 0)
            ended = true;
        return static_cast<uint32> (left);
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (ended)
            ++afterEnding;
        if (closed)
            ++afterClosing;
        if (loop == nullptr || !FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            return HostObject::queryInterface (iid, object);

        loop->addRef();
        *object = loop;
        return kResultOk;
    }

    tresult PLUGIN_API resizeView (IPlugView* asking, ViewRect* size) override
    {
        if (ended)
            ++afterEnding;
        if (closed)
            ++afterClosing;
        if (const auto once = takeMeanwhile())
            once();
        // A host that has let go of the view meanwhile answers without it.
        const auto result = closed ? kResultFalse : answer (asking, size);
        ++answered;
        return result;
    }

    std::atomic<int> strangers = 0, elsewhere = 0, stuck = 0, waitedForTheLock = 0, answered = 0, afterClosing = 0,
                     afterEnding = 0;
    // Set by the host once the view's removal, its last release or the frame's being taken away has returned.
    std::atomic<bool> closed = false, ended = false;
    ViewRect given;
    // A lock of the host's own that it takes to answer, if any.
    std::recursive_mutex* hostsLock = nullptr;

    /** What the host does once, as the next resize reaches it, before it answers. */
    void doMeanwhile (std::function<void()> once)
    {
        const std::scoped_lock held (meanwhileLock);
        meanwhile = std::move (once);
    }

    /** What the host does once, as it next answers with its lock held, before it calls the view back. */
    void doUnderLock (std::function<void()> once)
    {
        const std::scoped_lock held (meanwhileLock);
        underLock = std::move (once);
    }

private:
    std::function<void()> takeMeanwhile()
    {
        const std::scoped_lock held (meanwhileLock);
        return std::exchange (meanwhile, nullptr);
    }

    std::function<void()> takeUnderLock()
    {
        const std::scoped_lock held (meanwhileLock);
        return std::exchange (underLock, nullptr);
    }

    tresult answer (IPlugView* asking, ViewRect* size)
    {
        if (std::this_thread::get_id() != hostsThread)
            ++elsewhere;
        if (asking != &view || size == nullptr)
        {
            ++strangers;
            return kInvalidArgument;
        }

        // As long as a host that is stuck would wait. Tried in turn, as ThreadSanitizer sees no lock that waits for a
        // time.
        std::unique_lock held (hostsLock == nullptr ? unlocked : *hostsLock, std::defer_lock);
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2); !held.try_lock();
             std::this_thread::sleep_for (std::chrono::microseconds (100)))
        {
            ++waitedForTheLock;
            if (std::chrono::steady_clock::now() > end)
            {
                ++stuck;
                return kResultFalse;
            }
        }
        if (const auto once = takeUnderLock())
            once();
        given = *size;
        return view.onSize (size);
    }

    IPlugView& view;
    Linux::IRunLoop* const loop;
    std::atomic<int> users = 1;
    std::recursive_mutex unlocked;
    std::mutex meanwhileLock;
    std::function<void()> meanwhile, underLock;
    const std::thread::id hostsThread = std::this_thread::get_id();
};

/** A window of the host's on the display, on a connection of the host's own. */
class HostWindow
{
public:
    HostWindow() : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
        {
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 900, 700, 0, 0, 0);
            XMapWindow (display, window);
            XSync (display, False);
        }
    }
    ~HostWindow()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    void* parent() const { return reinterpret_cast<void*> (window); }

    /** As a host closes the window, and every window in it with it. */
    void destroy()
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    Display* const display;

private:
    Window window = 0;
};

/** The desktop around the host's window, as its window manager and settings daemon keep it: the work area that
    windows may take, and the settings that say when the screen has changed. */
class Desktop
{
public:
    explicit Desktop (Display* display) : display (display)
    {
        if (display == nullptr)
            return;

        settingsWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
        setWorkArea (1920, 1080);
        XSetSelectionOwner (display, XInternAtom (display, "_XSETTINGS_S0", False), settingsWindow, CurrentTime);
        XSync (display, False);
    }
    Desktop (const Desktop&) = delete;
    Desktop& operator= (const Desktop&) = delete;

    /** As a panel comes or goes: the work area, and a new serial of the settings that tells the clients to look. */
    void setWorkArea (long width, long height)
    {
        const std::array<long, 4> area { 0, 0, width, height };
        XChangeProperty (display, DefaultRootWindow (display), XInternAtom (display, "_NET_WORKAREA", False),
                         XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (area.data()), 4);

        // The settings' layout: byte order, serial and count; then each setting's type, name, serial and value.
        constexpr std::string_view name = "Xft/DPI";
        constexpr std::uint32_t dpi = 96 * 1024;
        const auto word = [] (std::vector<unsigned char>& bytes, std::uint32_t value, int size)
        {
            for (int byte = 0; byte < size; ++byte)
                bytes.push_back (static_cast<unsigned char> (value >> (8 * byte)));
        };
        ++serial;
        std::vector<unsigned char> bytes { LSBFirst, 0, 0, 0 };
        word (bytes, serial, 4);
        word (bytes, 1, 4);
        bytes.insert (bytes.end(), { 0, 0 });
        word (bytes, name.size(), 2);
        bytes.insert (bytes.end(), name.begin(), name.end());
        bytes.resize ((bytes.size() + 3) / 4 * 4);
        word (bytes, serial, 4);
        word (bytes, dpi, 4);

        const auto settings = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
        XChangeProperty (display, settingsWindow, settings, settings, 8, PropModeReplace, bytes.data(),
                         static_cast<int> (bytes.size()));
        XSync (display, False);
    }

private:
    Display* const display;
    Window settingsWindow = 0;
    std::uint32_t serial = 0;
};

/** A host's desktop on a display of its own, with a window for the editor. */
class HostsDesktop : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (server.display, ":");
        ASSERT_NE (window.display, nullptr);
    }

    void TearDown() override { keepGraphicsDriver(); }

    /** Keeps the graphics driver that the editor's drawing loads, if it has, loaded to the end; says whether it has.
        The driver leaves a table of its own behind each time the plug-in's display lets it go, which the leak check
        could no longer tell from ours once the driver is gone. */
    static bool keepGraphicsDriver()
    {
        bool kept = false;
        dl_iterate_phdr (
            [] (dl_phdr_info* info, std::size_t, void* found)
            {
                if (std::string_view (info->dlpi_name).ends_with ("_dri.so")
                    && dlopen (info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr)
                    *static_cast<bool*> (found) = true;
                return 0;
            },
            &kept);
        return kept;
    }

    /** Runs the host's part on a thread of its own, which has no run loop. */
    template <typename Part>
    static void onHostsThread (Part&& part)
    {
        std::jthread (std::forward<Part> (part)).join();
    }

    /** The editor, with its frame set, and its support for scales. */
    struct Editor
    {
        explicit Editor (Vst::IEditController& controller, Linux::IRunLoop* loop = nullptr)
            : view (made (controller.createView (Vst::ViewType::kEditor))),
              scaling (made (as<IPlugViewContentScaleSupport> (*view))),
              frame (*view, loop)
        {
            if (view->setFrame (&frame) != kResultTrue)
                throw std::runtime_error ("no frame");
        }

        /** Releases the view on this thread or, if asked, on another; says whether that was its end. */
        bool release (bool elsewhere)
        {
            scaling->release();
            if (!elsewhere)
                return view->release() == 0;

            bool ended = false;
            std::jthread ([&] { ended = view->release() == 0; }).join();
            return ended;
        }

        IPlugView* const view;
        IPlugViewContentScaleSupport* const scaling;
        HostFrame frame;

    private:
        template <typename Interface>
        static Interface* made (Interface* object)
        {
            if (object == nullptr)
                throw std::runtime_error ("no editor that scales");
            return object;
        }
    };

    // Its screens, which the host cannot configure, are its work area.
    const XServer server { "1920x1080x24", false };
    const bool shown = showOn (server);
    const HostWindow window;
    // Before the plug-in's display opens, which finds the settings then or never.
    Desktop desktop { window.display };

private:
    // The plug-in and the host's window are shown on the display that DISPLAY names.
    static bool showOn (const XServer& display)
    {
        setenv ("DISPLAY", display.display.c_str(), 1);
        setenv ("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        return true;
    }
};

/** The host's instance on its desktop. */
class Vst3ViewThreads : public HostsDesktop
{
protected:
    Vst3Host host;

    /** Starts calls of the component from a thread of their own, one after another, which the plug-in's message
        thread answers. */
    void startCallingTheComponent()
    {
        busy = std::jthread (
            [this] (const std::stop_token& stop)
            {
                auto* const point = as<Vst::IConnectionPoint> (host.component());
                for (; !stop.stop_requested(); ++componentCalls)
                    point->disconnect (nullptr);
                point->release();
                stopped = true;
            });
    }

    /** Stops the calls of the component, which the thread that runs `loop` answers. */
    void stopCallingFrom (HostRunLoop& loop)
    {
        busy.request_stop();
        EXPECT_TRUE (loop.runUntil ([&] { return stopped.load(); }));
    }

    std::atomic<long> componentCalls = 0;

private:
    std::atomic<bool> stopped = false;
    std::jthread busy;
};

constexpr std::array scales { 2.0f, 1.0f };

/** As the host answers a resize: sets a scale of 3 on another thread, whose resize the host answers first, and waits
    for it to be set. */
std::jthread setALaterScale (IPlugViewContentScaleSupport& scaling, std::atomic<bool>& done)
{
    std::jthread later (
        [&]
        {
            EXPECT_EQ (scaling.setContentScaleFactor (3.0f), kResultTrue);
            done = true;
        });
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
         !done && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return later;
}
} // namespace

// Before its first attachment, JUCE's view has its window's content, and takes the lock for each new scale.
TEST_F (Vst3ViewThreads, AScaleSetBeforeTheEditorIsAttachedNeverOutlivesTheLocksEvent)
{
    startCallingTheComponent();
    onHostsThread (
        [&]
        {
            Editor editor (host.controller());
            std::size_t change = 0;
            for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
                 std::chrono::steady_clock::now() < end; ++change)
                ASSERT_EQ (editor.scaling->setContentScaleFactor (scales[change % scales.size()]), kResultTrue);

            // The last scale is the one that the editor opens at.
            const auto last = scales[(change - 1) % scales.size()];
            ASSERT_EQ (editor.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
            ViewRect size;
            EXPECT_EQ (editor.view->getSize (&size), kResultTrue);
            EXPECT_EQ (cornersOf (size), scaled (last));
            EXPECT_EQ (cornersOf (editor.frame.given), scaled (last));
            EXPECT_EQ (editor.frame.elsewhere, 0);
            EXPECT_EQ (editor.view->removed(), kResultOk);
            EXPECT_TRUE (editor.release (false));
        });
}

// Each attachment but the first makes the window's content anew, and a new scale reaches it; the removal and the
// end let it go. The host asks for the sizes meanwhile, and sets them, as the rules say; the editor asks the host's
// frame for its size on the host's thread, in the middle of the host's call, as it would without the message thread.
TEST_F (Vst3ViewThreads,
        AnEditorAttachedAndRemovedOnAHostsThreadWithoutARunLoopKeepsItsSizesAndNeverOutlivesTheLocksEvent)
{
    constexpr int views = 4, attachmentsPerView = 2, scalesWhileAttached = 4;
    startCallingTheComponent();
    onHostsThread (
        [&]
        {
            for (int round = 0; round < views; ++round)
            {
                Editor editor (host.controller());
                for (int attachment = 0; attachment < attachmentsPerView; ++attachment)
                {
                    ASSERT_EQ (editor.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
                    for (int change = 0; change < scalesWhileAttached; ++change)
                    {
                        const auto scale = scales[change % scales.size()];
                        EXPECT_EQ (editor.scaling->setContentScaleFactor (scale), kResultTrue);

                        ViewRect size;
                        EXPECT_EQ (editor.view->getSize (&size), kResultTrue);
                        EXPECT_EQ (cornersOf (size), scaled (scale));
                        EXPECT_EQ (cornersOf (editor.frame.given), scaled (scale));
                        EXPECT_EQ (editor.view->onSize (&size), kResultTrue);

                        // The editor keeps its size.
                        ViewRect asked { 0, 0, 640, 480 };
                        EXPECT_EQ (editor.view->canResize(), kResultFalse);
                        EXPECT_EQ (editor.view->checkSizeConstraint (&asked), kResultTrue);
                        EXPECT_EQ (cornersOf (asked), scaled (scale));
                    }
                    EXPECT_EQ (editor.view->removed(), kResultOk);
                }
                EXPECT_EQ (editor.view->setFrame (nullptr), kResultTrue);
                EXPECT_EQ (editor.frame.strangers, 0);
                EXPECT_EQ (editor.frame.elsewhere, 0);
                EXPECT_TRUE (editor.release (round % 2 == 1));
            }
        });
}

// A host with a run loop attaches the editor on the loop's thread, which JUCE then makes its message thread: the
// editor's calls run there, and so do the calls of other threads, as the loop runs. A scale set before the editor is
// attached still reaches it on JUCE's own message thread, and its frame on the host's.
TEST_F (Vst3ViewThreads, AnEditorAttachedOnTheThreadOfTheHostsRunLoopRunsThereAndTheLoopAnswersOtherThreads)
{
    HostRunLoop loop;
    Editor editor (host.controller(), &loop);
    EXPECT_EQ (editor.scaling->setContentScaleFactor (2.0f), kResultTrue);
    EXPECT_EQ (cornersOf (editor.frame.given), scaled (2.0f));

    // JUCE makes a thread its message thread without a word to the threads that may be asking which one it is.
    ASSERT_EQ (editor.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
    startCallingTheComponent();
    EXPECT_TRUE (loop.runUntil ([&] { return componentCalls > 100; }));

    EXPECT_EQ (editor.scaling->setContentScaleFactor (1.0f), kResultTrue);
    ViewRect size;
    EXPECT_EQ (editor.view->getSize (&size), kResultTrue);
    EXPECT_EQ (cornersOf (size), scaled (1.0f));
    EXPECT_EQ (cornersOf (editor.frame.given), scaled (1.0f));

    // Once removed, the editor leaves the loop, and the plug-in's messages with it: what the host does with the view
    // then on another thread waits for nothing.
    stopCallingFrom (loop);
    EXPECT_EQ (editor.view->removed(), kResultOk);
    EXPECT_EQ (editor.frame.elsewhere, 0);
    onHostsThread ([&] { EXPECT_EQ (editor.view->setFrame (nullptr), kResultTrue); });
    EXPECT_TRUE (editor.release (true));
}

// A host with a run loop whose loop's thread waits for a lock of the host's own, held by another of its threads as it
// asks the editor about sizes, has the answers at once: they wait for no message thread, which the loop's thread is.
TEST_F (Vst3ViewThreads, QuestionsAboutSizesUnderAHostsLockThatTheRunLoopsThreadWaitsForAreAnsweredAtOnce)
{
    struct Question
    {
        const char* name;
        tresult (*ask) (IPlugView&, ViewRect&);
        tresult answer;
        std::optional<Corners> size;
    };
    const Question questions[] = {
        { "size", [] (IPlugView& view, ViewRect& size) { return view.getSize (&size); }, kResultTrue, scaled (1.0f) },
        { "resizing", [] (IPlugView& view, ViewRect&) { return view.canResize(); }, kResultFalse, std::nullopt },
        { "constraint", [] (IPlugView& view, ViewRect& size) { return view.checkSizeConstraint (&size); }, kResultTrue,
          scaled (1.0f) },
    };
    HostRunLoop loop;
    Editor editor (host.controller(), &loop);
    ASSERT_EQ (editor.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
    std::mutex hostsLock;
    for (const auto& [named, ask, answer, size] : questions)
    {
        std::atomic<bool> holding = false, answered = false;
        tresult result = kResultFalse;
        ViewRect asked { 0, 0, 640, 480 };
        std::jthread asking (
            [&]
            {
                const std::scoped_lock held (hostsLock);
                holding = true;
                result = ask (*editor.view, asked);
                answered = true;
            });
        while (!holding)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        // As long as a host that is stuck would wait, tried in turn, as ThreadSanitizer sees no lock that waits for
        // a time; then the loop runs, so that a question that waits for it ends.
        std::unique_lock held (hostsLock, std::defer_lock);
        bool taken = false;
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
             !(taken = held.try_lock()) && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        EXPECT_TRUE (taken) << named;
        if (!taken)
        {
            EXPECT_TRUE (loop.runUntil ([&] { return answered.load(); })) << named;
        }
        asking = {};

        EXPECT_EQ (result, answer) << named;
        if (size)
        {
            EXPECT_EQ (cornersOf (asked), *size) << named;
        }
    }
    EXPECT_EQ (editor.view->removed(), kResultOk);
    EXPECT_EQ (editor.frame.elsewhere, 0);
    onHostsThread ([&] { EXPECT_EQ (editor.view->setFrame (nullptr), kResultTrue); });
    EXPECT_TRUE (editor.release (true));
}

// An editor whose setting scales the desktop answers in the host's units, which JUCE's view rounds to the nearest whole
// unit, even at a half: its size, and where the host asks for another, its own where the asked rectangle begins.
TEST_F (Vst3ViewThreads, AnEditorOnADesktopScaledByItsSettingAnswersInTheHostsUnits)
{
    constexpr int level = 1;
    constexpr double desktopScale = 1.25;
    MvlSettings settings;
    settings.changeInt (MvlSettings::globalScaleLevel, level, false);
    Vst3Host scaledHost;
    Editor editor (scaledHost.controller());
    // The next editors open at a scale of 1 again.
    settings.changeInt (MvlSettings::globalScaleLevel, 0, false);
    ASSERT_EQ (editor.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);

    const auto toHosts = [] (double length) { return static_cast<int32> (std::nearbyint (length * desktopScale)); };
    const auto fromHosts = [] (int32 length) { return static_cast<int32> (std::nearbyint (length / desktopScale)); };
    ViewRect size;
    EXPECT_EQ (editor.view->getSize (&size), kResultTrue);
    EXPECT_EQ (cornersOf (size), (Corners { 0, 0, toHosts (editorWidth), toHosts (editorHeight) }));
    EXPECT_EQ (editor.view->canResize(), kResultFalse);
    for (const auto asked : { Corners { 0, 0, 640, 480 }, Corners { 7, 9, 100, 100 }, Corners { 3, 1, 0, 0 },
                              Corners { 1001, 2, 3000, 3000 } })
    {
        ViewRect rect { asked[0], asked[1], asked[2], asked[3] };
        EXPECT_EQ (editor.view->checkSizeConstraint (&rect), kResultTrue);
        const auto left = fromHosts (asked[0]), top = fromHosts (asked[1]);
        EXPECT_EQ (cornersOf (rect), (Corners { toHosts (left), toHosts (top), toHosts (left + editorWidth),
                                                toHosts (top + editorHeight) }))
            << asked[0] << ", " << asked[1];
    }
    EXPECT_EQ (editor.view->removed(), kResultOk);
    EXPECT_TRUE (editor.release (false));
}

// Another instance's editor that opens at another scale scales the whole desktop, and with it the host's units of an
// editor that waits to be attached: its answers follow at once, as its content's size stays what it was.
TEST_F (Vst3ViewThreads, AnEditorNotYetAttachedAnswersByTheScaleThatAnotherEditorGaveTheDesktopSince)
{
    constexpr double desktopScale = 1.5;
    MvlSettings settings;
    settings.changeInt (MvlSettings::globalScaleLevel, 0, false);
    Editor waiting (host.controller());
    ViewRect size;
    ASSERT_EQ (waiting.view->getSize (&size), kResultTrue);
    ASSERT_EQ (cornersOf (size), scaled (1.0f));

    settings.changeInt (MvlSettings::globalScaleLevel, 2, false);
    Vst3Host otherHost;
    Editor other (otherHost.controller());
    settings.changeInt (MvlSettings::globalScaleLevel, 0, false);

    const auto toHosts = [] (double length) { return static_cast<int32> (std::nearbyint (length * desktopScale)); };
    const auto fromHosts = [] (int32 length) { return static_cast<int32> (std::nearbyint (length / desktopScale)); };
    EXPECT_EQ (waiting.view->getSize (&size), kResultTrue);
    EXPECT_EQ (cornersOf (size), (Corners { 0, 0, toHosts (editorWidth), toHosts (editorHeight) }));
    ViewRect rect { 7, 9, 100, 100 };
    EXPECT_EQ (waiting.view->checkSizeConstraint (&rect), kResultTrue);
    EXPECT_EQ (cornersOf (rect),
               (Corners { toHosts (fromHosts (7)), toHosts (fromHosts (9)), toHosts (fromHosts (7) + editorWidth),
                          toHosts (fromHosts (9) + editorHeight) }));

    // Attached, it keeps that size.
    ASSERT_EQ (waiting.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ (waiting.view->getSize (&size), kResultTrue);
    EXPECT_EQ (cornersOf (size), (Corners { 0, 0, toHosts (editorWidth), toHosts (editorHeight) }));
    EXPECT_EQ (waiting.view->removed(), kResultOk);
    EXPECT_TRUE (waiting.release (false));
    EXPECT_TRUE (other.release (false));
}

// A host that holds a lock of its own around its calls of one editor, and takes it as its frame gives another editor
// the size that it asks for as it attaches, has the two wait for each other no longer than for the calls themselves.
TEST_F (Vst3ViewThreads, AHostsOwnLockAroundOneEditorsCallsAndAnotherEditorsResizeWaitsOnlyForTheCalls)
{
    std::recursive_mutex hostsLock;
    Vst3Host other;
    std::atomic<bool> attaching = true;
    std::jthread asking (
        [&]
        {
            Editor editor (other.controller());
            for (; attaching; std::this_thread::sleep_for (std::chrono::microseconds (200)))
            {
                const std::scoped_lock held (hostsLock);
                ViewRect size;
                EXPECT_EQ (editor.view->getSize (&size), kResultTrue);
            }
            EXPECT_TRUE (editor.release (false));
        });

    onHostsThread (
        [&]
        {
            Editor editor (host.controller());
            editor.frame.hostsLock = &hostsLock;
            for (int attachment = 0; attachment < 20; ++attachment)
            {
                ASSERT_EQ (editor.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
                EXPECT_EQ (editor.view->removed(), kResultOk);
            }
            attaching = false;
            EXPECT_EQ (editor.frame.stuck, 0);
            EXPECT_EQ (cornersOf (editor.frame.given), scaled (1.0f));
            EXPECT_TRUE (editor.release (false));
        });
}

// The editor's content changes size of its own on the message thread, as the desktop's screen changes, and asks the
// host's frame to follow, outside any call of the host's. A host's thread that holds the lock the frame takes, in the
// view's calls that wait for the message thread, has the two wait for each other no longer than for the calls.
TEST_F (Vst3ViewThreads, AResizeOfTheEditorsOwnWaitsOnlyForTheCallsOfAHostThatHoldsTheLockItsFrameTakes)
{
    std::recursive_mutex hostsLock;
    onHostsThread (
        [&]
        {
            Editor editor (host.controller());
            editor.frame.hostsLock = &hostsLock;
            ASSERT_EQ (editor.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);

            // Each of the view's calls that ask the message thread about the content, or change it.
            std::jthread asking (
                [&] (const std::stop_token& stop)
                {
                    for (int call = 0; !stop.stop_requested();
                         ++call, std::this_thread::sleep_for (std::chrono::microseconds (200)))
                    {
                        const std::scoped_lock held (hostsLock);
                        ViewRect size;
                        EXPECT_EQ (editor.view->getSize (&size), kResultTrue);
                        switch (call % 4)
                        {
                            case 0: EXPECT_EQ (editor.view->onSize (&size), kResultTrue); break;
                            case 1: EXPECT_EQ (editor.view->canResize(), kResultFalse); break;
                            case 2: EXPECT_EQ (editor.view->checkSizeConstraint (&size), kResultTrue); break;
                            default: EXPECT_EQ (editor.view->setFrame (&editor.frame), kResultTrue);
                        }
                    }
                });

            for (int change = 0; change < 6; ++change)
            {
                const int before = editor.frame.answered;
                desktop.setWorkArea (1920, change % 2 == 0 ? 1040 : 1080);
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
                while (editor.frame.answered == before && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                EXPECT_GT (editor.frame.answered, before);
            }
            asking = {};

            EXPECT_EQ (editor.frame.stuck, 0);
            EXPECT_EQ (editor.frame.strangers, 0);
            EXPECT_EQ (cornersOf (editor.frame.given), scaled (1.0f));
            EXPECT_EQ (editor.view->removed(), kResultOk);
            EXPECT_TRUE (editor.release (false));
        });
}

// Two host threads that call one editor at once, each changing its scale, have the calls take turns: each sees the
// sizes of one scale or another, and the host's frame is asked for nothing else.
TEST_F (Vst3ViewThreads, TwoHostThreadsThatCallOneEditorAtOnceHaveTheCallsTakeTurns)
{
    Editor editor (host.controller());
    ASSERT_EQ (editor.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
    // Whole scales, whose sizes JUCE's view rounds nowhere.
    const std::array sizes { scaled (1.0f), scaled (2.0f), scaled (3.0f) };
    const auto known = [&] (const ViewRect& size) { return std::ranges::count (sizes, cornersOf (size)) == 1; };
    const auto callWith = [&] (float scale)
    {
        return std::jthread (
            [&, scale]
            {
                for (int call = 0; call < 30; ++call)
                {
                    EXPECT_EQ (editor.scaling->setContentScaleFactor (call % 2 == 0 ? scale : 1.0f), kResultTrue);
                    ViewRect size;
                    EXPECT_EQ (editor.view->getSize (&size), kResultTrue);
                    EXPECT_TRUE (known (size));
                    EXPECT_EQ (editor.view->checkSizeConstraint (&size), kResultTrue);
                    EXPECT_TRUE (known (size));
                }
            });
    };
    {
        const auto one = callWith (2.0f), other = callWith (3.0f);
    }

    // Both end at a scale of 1, whichever of the frame's answers to the two came last. So does a scale of the host's
    // own thread alone.
    EXPECT_EQ (cornersOf (editor.frame.given), scaled (1.0f));
    for (const float scale : { 2.0f, 1.0f })
        EXPECT_EQ (editor.scaling->setContentScaleFactor (scale), kResultTrue);
    EXPECT_EQ (cornersOf (editor.frame.given), scaled (1.0f));
    EXPECT_EQ (editor.frame.strangers, 0);
    EXPECT_EQ (editor.view->removed(), kResultOk);
    EXPECT_TRUE (editor.release (false));
}

// Of two scales that host threads set at once, the later one, set in the middle of the earlier one's resize, is the
// size that the host's frame is left with, even where the frame answers the later resize first. (The other order is
// the one that the frame's answers take of themselves.)
TEST_F (Vst3ViewThreads, TheLaterOfTwoScalesSetAtOnceIsTheSizeTheFrameEndsWith)
{
    Editor editor (host.controller());
    ASSERT_EQ (editor.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
    std::atomic<bool> laterDone = false;
    std::jthread later;
    editor.frame.doMeanwhile ([&] { later = setALaterScale (*editor.scaling, laterDone); });
    EXPECT_EQ (editor.scaling->setContentScaleFactor (2.0f), kResultTrue);
    later = {};

    ViewRect size;
    EXPECT_EQ (editor.view->getSize (&size), kResultTrue);
    EXPECT_EQ (cornersOf (size), scaled (3.0f));
    EXPECT_EQ (cornersOf (editor.frame.given), scaled (3.0f));
    EXPECT_EQ (editor.scaling->setContentScaleFactor (1.0f), kResultTrue);
    EXPECT_EQ (editor.frame.strangers, 0);
    EXPECT_EQ (editor.frame.stuck, 0);
    EXPECT_EQ (editor.view->removed(), kResultOk);
    EXPECT_TRUE (editor.release (false));
}

// A host whose frame calls the editor back from its answer to a scale's resize, under a lock of its own that it takes
// to answer, while another thread's scale reaches the message thread, has the two answers take turns: the message
// thread, in the middle of the other thread's change and waiting for its answer, still makes the call back.
TEST_F (Vst3ViewThreads, AFrameThatCallsTheEditorBackUnderItsLockWhileAnotherThreadsScaleWaitsForTheLockAnswersBoth)
{
    Editor editor (host.controller());
    ASSERT_EQ (editor.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
    // The controller keeps the last scale for its next editor, where a scale that changes nothing asks nothing.
    ASSERT_EQ (editor.scaling->setContentScaleFactor (1.0f), kResultTrue);
    std::recursive_mutex hostsLock;
    editor.frame.hostsLock = &hostsLock;
    std::atomic<bool> laterDone = false;
    std::jthread later;
    editor.frame.doUnderLock (
        [&]
        {
            const int before = editor.frame.waitedForTheLock;
            later = std::jthread (
                [&]
                {
                    EXPECT_EQ (editor.scaling->setContentScaleFactor (3.0f), kResultTrue);
                    laterDone = true;
                });
            for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
                 editor.frame.waitedForTheLock == before && std::chrono::steady_clock::now() < end;)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });
    EXPECT_EQ (editor.scaling->setContentScaleFactor (2.0f), kResultTrue);
    later = {};

    EXPECT_TRUE (laterDone);
    EXPECT_GT (editor.frame.waitedForTheLock, 0);
    EXPECT_EQ (editor.frame.stuck, 0);
    EXPECT_EQ (editor.frame.strangers, 0);
    EXPECT_EQ (cornersOf (editor.frame.given), scaled (3.0f));
    EXPECT_EQ (editor.view->removed(), kResultOk);
    EXPECT_TRUE (editor.release (false));
}

// A host that removes the editor, lets go of it, or takes its frame away from another thread, in the middle of its
// answer to a scale's resize on the thread that set the scale, has that return at once, and its frame is asked nothing
// more: not for a later scale set in the middle of the answer, which the frame answered first. JUCE's scale change
// goes on with the window's content, which ends once the change has, and leaves the host's run loop, if any.
TEST_F (Vst3ViewThreads, AnEditorRemovedOrReleasedInTheHostsAnswerToItsResizeAsksTheFrameNothingMore)
{
    enum class Ending
    {
        removal,
        release,
        frameTakenAway
    };
    struct Case
    {
        const char* name;
        bool laterScale;
        Ending ending;
        bool runLoop, windowClosed;
    };
    constexpr Case cases[] = {
        { "one scale, removal", false, Ending::removal, false, false },
        { "two scales, removal", true, Ending::removal, false, false },
        { "one scale, release", false, Ending::release, false, false },
        { "two scales, release", true, Ending::release, false, false },
        { "two scales, frame taken away", true, Ending::frameTakenAway, false, false },
        // The content's window goes with the host's, before the content does.
        { "one scale, removal, the host's window closed", false, Ending::removal, false, true },
        { "two scales, release, the host's window closed", true, Ending::release, false, true },
        // The thread that attaches it is the message thread from then on, as the loop's thread.
        { "one scale with a run loop, removal", false, Ending::removal, true, false },
    };
    HostRunLoop loop;
    for (const auto& [named, laterScale, ending, runLoop, windowClosed] : cases)
    {
        Editor editor (host.controller(), runLoop ? &loop : nullptr);
        HostWindow hosts;
        ASSERT_EQ (editor.view->attached (hosts.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
        ASSERT_EQ (loop.watches(), runLoop);
        // The controller keeps the last scale for its next editor, where a scale that changes nothing asks nothing.
        ASSERT_EQ (editor.scaling->setContentScaleFactor (1.0f), kResultTrue);
        std::atomic<bool> laterDone = false;
        bool ended = false;
        std::jthread later;
        editor.frame.doMeanwhile (
            [&]
            {
                if (laterScale)
                    later = setALaterScale (*editor.scaling, laterDone);
                if (ending == Ending::release)
                    ended = editor.release (false);
                else if (ending == Ending::removal)
                    ended = editor.view->removed() == kResultOk;
                else
                    std::jthread ([&] { ended = editor.view->setFrame (nullptr) == kResultTrue; }).join();
                editor.frame.closed = true;
                if (windowClosed)
                    hosts.destroy();
            });
        EXPECT_EQ (editor.scaling->setContentScaleFactor (2.0f), kResultTrue) << named;
        later = {};

        EXPECT_TRUE (ended) << named;
        EXPECT_EQ (laterDone, laterScale) << named;
        EXPECT_EQ (editor.frame.afterClosing, 0) << named;
        EXPECT_EQ (editor.frame.strangers, 0) << named;
        EXPECT_FALSE (loop.watches()) << named;
        if (ending == Ending::frameTakenAway)
        {
            EXPECT_EQ (editor.view->removed(), kResultOk) << named;
        }
        if (ending != Ending::release)
        {
            ViewRect size;
            EXPECT_EQ (editor.view->getSize (&size), kResultFalse) << named;
            EXPECT_TRUE (editor.release (false)) << named;
        }
        EXPECT_EQ (editor.frame.afterClosing, 0) << named;
    }
}

// A host that takes its frame away, gives the editor another, removes the editor or lets go of it from another thread
// in the middle of its answer to a scale's resize, and then lets go of its frame, has the frame end once the answer has
// returned, not in the middle of it: the call that asks the frame holds it from the moment it finds it.
TEST_F (Vst3ViewThreads, AFrameThatTheHostLetsGoOfInItsAnswerEndsOnceTheAnswerHasReturned)
{
    enum class Ending
    {
        frameTakenAway,
        frameReplaced,
        removal,
        release
    };
    constexpr std::array<std::pair<const char*, Ending>, 4> cases { { { "frame taken away", Ending::frameTakenAway },
                                                                      { "another frame given", Ending::frameReplaced },
                                                                      { "removal", Ending::removal },
                                                                      { "release", Ending::release } } };
    for (const auto& [named, ending] : cases)
    {
        Editor editor (host.controller());
        HostFrame another (*editor.view, nullptr);
        HostWindow hosts;
        ASSERT_EQ (editor.view->attached (hosts.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
        // The controller keeps the last scale for its next editor, where a scale that changes nothing asks nothing.
        ASSERT_EQ (editor.scaling->setContentScaleFactor (1.0f), kResultTrue);
        bool endedInTheAnswer = true;
        editor.frame.doMeanwhile (
            [&]
            {
                onHostsThread (
                    [&]
                    {
                        if (ending == Ending::frameTakenAway)
                            EXPECT_EQ (editor.view->setFrame (nullptr), kResultTrue) << named;
                        else if (ending == Ending::frameReplaced)
                            EXPECT_EQ (editor.view->setFrame (&another), kResultTrue) << named;
                        else if (ending == Ending::removal)
                            EXPECT_EQ (editor.view->removed(), kResultOk) << named;
                        else
                            EXPECT_TRUE (editor.release (false)) << named;
                        editor.frame.release();
                    });
                endedInTheAnswer = editor.frame.ended;
            });
        EXPECT_EQ (editor.scaling->setContentScaleFactor (2.0f), kResultTrue) << named;

        EXPECT_FALSE (endedInTheAnswer) << named;
        EXPECT_TRUE (editor.frame.ended) << named;
        EXPECT_EQ (editor.frame.afterEnding, 0) << named;
        if (ending == Ending::frameTakenAway || ending == Ending::frameReplaced)
        {
            EXPECT_EQ (editor.view->removed(), kResultOk) << named;
        }
        if (ending != Ending::release)
        {
            EXPECT_TRUE (editor.release (false)) << named;
        }
        EXPECT_EQ (editor.frame.afterEnding, 0) << named;
    }
}

// A host that lets go of the editor as it leaves the host's run loop, in the removal that waited for a scale's resize,
// has the editor end once that removal is done, not in the middle of it.
TEST_F (Vst3ViewThreads, AnEditorReleasedAsItsRemovalThatWaitedLeavesTheRunLoopEndsOnceTheRemovalIsDone)
{
    HostRunLoop loop;
    Editor editor (host.controller(), &loop);
    HostWindow hosts;
    ASSERT_EQ (editor.view->attached (hosts.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
    ASSERT_TRUE (loop.watches());
    // The controller keeps the last scale for its next editor, where a scale that changes nothing asks nothing.
    ASSERT_EQ (editor.scaling->setContentScaleFactor (1.0f), kResultTrue);
    bool removed = false, released = false;
    editor.frame.doMeanwhile (
        [&]
        {
            removed = editor.view->removed() == kResultOk;
            editor.frame.closed = true;
            loop.doAsUnregistered ([&] { released = editor.release (false); });
        });
    EXPECT_EQ (editor.scaling->setContentScaleFactor (2.0f), kResultTrue);

    EXPECT_TRUE (removed);
    EXPECT_TRUE (released);
    EXPECT_FALSE (loop.watches());
    EXPECT_EQ (editor.frame.afterClosing, 0);
}

// A host that removes the editor in its answer to a scale's resize, and ends the controller meanwhile, has the
// controller end once the content that outlives the removal has gone; unless it initialises the controller again
// meanwhile, which then keeps its parameters.
TEST_F (Vst3ViewThreads, AControllerInitialisedAgainWhileItsEndWaitsForAnEditorsContentIsNotEndedByIt)
{
    for (const bool initialisedAgain : { false, true })
    {
        Vst3Host instance;
        auto& controller = instance.controller();
        const auto parameters = controller.getParameterCount();
        ASSERT_GT (parameters, 0);
        Editor editor (controller);
        HostWindow hosts;
        ASSERT_EQ (editor.view->attached (hosts.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
        // The controller keeps the last scale for its next editor, where a scale that changes nothing asks nothing.
        ASSERT_EQ (editor.scaling->setContentScaleFactor (1.0f), kResultTrue);
        tresult removed = kResultFalse, ended = kResultFalse, initialised = kResultTrue;
        editor.frame.doMeanwhile (
            [&]
            {
                removed = editor.view->removed();
                editor.frame.closed = true;
                ended = controller.terminate();
                if (initialisedAgain)
                    initialised = controller.initialize (nullptr);
            });
        EXPECT_EQ (editor.scaling->setContentScaleFactor (2.0f), kResultTrue);
        EXPECT_TRUE (editor.release (false));

        EXPECT_EQ (removed, kResultOk);
        EXPECT_EQ (ended, kResultOk);
        EXPECT_EQ (initialised, kResultTrue);
        EXPECT_EQ (controller.getParameterCount(), initialisedAgain ? parameters : 0) << initialisedAgain;
        EXPECT_EQ (editor.frame.afterClosing, 0);
    }
}

// A host that attaches the editor again without removing it has it shown again, as JUCE's own view does, with a run
// loop or without; one removal then lets its content go.
TEST_F (Vst3ViewThreads, AnEditorAttachedTwiceWithoutARemovalIsShownAgainAndRemovedOnce)
{
    HostRunLoop loop;
    for (auto* const offered : std::array<Linux::IRunLoop*, 2> { nullptr, &loop })
    {
        Editor editor (host.controller(), offered);
        for (int attachment = 0; attachment < 2; ++attachment)
        {
            ASSERT_EQ (editor.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
            ViewRect size;
            EXPECT_EQ (editor.view->getSize (&size), kResultTrue);
            EXPECT_EQ (cornersOf (size), scaled (1.0f));
        }
        EXPECT_EQ (cornersOf (editor.frame.given), scaled (1.0f));
        EXPECT_EQ (editor.view->removed(), kResultOk);
        ViewRect size;
        EXPECT_EQ (editor.view->getSize (&size), kResultFalse);
        EXPECT_EQ (editor.frame.elsewhere, 0);
        EXPECT_TRUE (editor.release (false));
    }
}

// Two editors in one host's run loop share the plug-in's handlers, which the first to attach registers: each editor's
// leaving, by its removal or by a host that lets go of it without one, takes from the loop exactly what was registered
// through that editor, and what the other registered stays until its own. A host that calls a handler after it has
// left the loop reaches nothing.
TEST_F (Vst3ViewThreads, EditorsInAHostsRunLoopLeaveItWithWhatTheyRegisteredAndAreNotCalledOnceTheyHaveLeft)
{
    for (const bool firstLeavesFirst : { true, false })
        for (const bool removed : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "first leaves first " << firstLeavesFirst << ", removed " << removed);
            HostRunLoop loop;
            Vst3Host other;
            HostWindow hosts;
            Editor first (host.controller(), &loop), second (other.controller(), &loop);
            ASSERT_EQ (first.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
            ASSERT_EQ (second.view->attached (hosts.parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);
            ASSERT_TRUE (loop.watches());

            auto& leaving = firstLeavesFirst ? first : second;
            auto& staying = firstLeavesFirst ? second : first;
            EXPECT_TRUE (removed ? leaving.view->removed() == kResultOk : leaving.release (false));
            EXPECT_TRUE (loop.watches());
            loop.callTheLeft();
            EXPECT_TRUE (loop.runUntil ([&, turns = 0]() mutable { return ++turns > 20; }));

            EXPECT_EQ (staying.view->removed(), kResultOk);
            EXPECT_FALSE (loop.watches());
            loop.callTheLeft();
            EXPECT_EQ (loop.strays, 0);
            EXPECT_GT (loop.registrations, 0);
            EXPECT_EQ (loop.unregistrations, loop.registrations);
            EXPECT_TRUE (!removed || leaving.release (false));
            EXPECT_TRUE (staying.release (false));
        }
}

// A host's thread that removes the editor, or lets go of it, while the editor resizes itself, of its own as the screen
// changes or in the middle of another thread's call, has that return at once, with a lock of the host's own held that
// the frame takes to answer the resize: JUCE's resize goes on with the window's content and with the view once the
// frame answers, which is asked nothing more, and the content ends after it. The removal of another editor meanwhile,
// and an attachment of the same one again, wait for nothing either.
TEST_F (Vst3ViewThreads,
        ARemovalOrReleaseOfAnEditorInTheMiddleOfItsResizeReturnsAtOnceUnderTheHostsLockThatItsFrameTakes)
{
    long height = 1080;
    const auto ownResize = [&] (Editor& editor)
    {
        const int before = editor.frame.answered;
        height = height == 1080 ? 1040 : 1080;
        desktop.setWorkArea (1920, height);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (editor.frame.answered == before && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_GT (editor.frame.answered, before);
    };
    // The controller keeps the last scale for its next editor.
    float scale = 1.0f;
    const auto scaleResize = [&] (Editor& editor)
    {
        scale = scale == 1.0f ? 2.0f : 1.0f;
        EXPECT_EQ (editor.scaling->setContentScaleFactor (scale), kResultTrue);
    };
    // What another host thread does meanwhile.
    enum class Meanwhile
    {
        removal,
        release,
        othersRemoval,
        attachment
    };

    Vst3Host other;
    for (const auto& [resize, starts] : { std::pair { "own", std::function<void (Editor&)> (ownResize) },
                                          std::pair { "scale", std::function<void (Editor&)> (scaleResize) } })
        for (const auto meanwhile :
             { Meanwhile::removal, Meanwhile::release, Meanwhile::othersRemoval, Meanwhile::attachment })
            onHostsThread (
                [&]
                {
                    Editor editor (host.controller()), others (other.controller());
                    for (auto* const attached : { &editor, &others })
                        ASSERT_EQ (attached->view->attached (window.parent(), kPlatformTypeX11EmbedWindowID),
                                   kResultTrue);

                    std::recursive_mutex hostsLock;
                    editor.frame.hostsLock = &hostsLock;
                    std::atomic<bool> ended = false, answering = true;
                    bool endedInside = false, released = false;
                    tresult result = kResultFalse;
                    std::jthread ends;
                    editor.frame.doMeanwhile (
                        [&]
                        {
                            ends = std::jthread (
                                [&]
                                {
                                    const std::scoped_lock held (hostsLock);
                                    if (meanwhile == Meanwhile::release)
                                        released = editor.release (false);
                                    else if (meanwhile == Meanwhile::attachment)
                                        result = editor.view->attached (window.parent(), kPlatformTypeX11EmbedWindowID);
                                    else
                                        result = (meanwhile == Meanwhile::removal ? editor : others).view->removed();
                                    editor.frame.closed =
                                        meanwhile == Meanwhile::removal || meanwhile == Meanwhile::release;
                                    ended = true;
                                });
                            // Longer than the call takes where it runs at once.
                            for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2);
                                 !ended && std::chrono::steady_clock::now() < end;)
                                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                            endedInside = ended;
                            answering = false;
                        });
                    starts (editor);
                    // The frame may be asked again meanwhile, and answer first.
                    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
                         answering && std::chrono::steady_clock::now() < end;)
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    ends = {};

                    const auto named =
                        std::string (resize) + " resize, meanwhile " + std::to_string (static_cast<int> (meanwhile));
                    EXPECT_TRUE (endedInside) << named;
                    EXPECT_EQ (editor.frame.stuck, 0) << named;
                    EXPECT_TRUE (meanwhile == Meanwhile::release ? released : result == kResultOk) << named;
                    // What is left attached.
                    if (meanwhile != Meanwhile::othersRemoval)
                    {
                        EXPECT_EQ (others.view->removed(), kResultOk) << named;
                    }
                    if (meanwhile == Meanwhile::othersRemoval || meanwhile == Meanwhile::attachment)
                    {
                        EXPECT_EQ (editor.view->removed(), kResultOk) << named;
                    }
                    if (meanwhile == Meanwhile::removal)
                    {
                        ViewRect size;
                        EXPECT_EQ (editor.view->getSize (&size), kResultFalse) << named;
                    }
                    EXPECT_EQ (editor.frame.afterClosing, 0) << named;
                    if (meanwhile != Meanwhile::release)
                    {
                        EXPECT_TRUE (editor.release (false)) << named;
                    }
                    EXPECT_TRUE (others.release (false)) << named;
                });
}

/** A host on its desktop that enters and leaves the module itself. */
class Vst3ViewExitThreads : public HostsDesktop
{
protected:
    /** The module entered, an instance that its factory made, and the instance's editor attached to `window`. */
    struct EditorInModule
    {
        explicit EditorInModule (const HostWindow& window, Linux::IRunLoop* loop = nullptr)
        {
            module.component->release();
            auto* const factory = module.call<IPluginFactory*()> ("GetPluginFactory");
            instance.emplace (*factory);
            factory->release();

            editor.emplace (*instance->controller, loop);
            if (editor->view->attached (window.parent(), kPlatformTypeX11EmbedWindowID) != kResultTrue)
                throw std::runtime_error ("not attached");
            // The display goes before the test ends.
            EXPECT_TRUE (pumpUntil (keepGraphicsDriver));
        }

        /** As a host that, in its next answer to the editor's own resize, removes and releases the editor, ends the
            instance, leaves the module and lets go of its file; then sets `left`, and does `then`. */
        void endAllInTheAnswer (std::atomic<bool>& left, std::function<void()> then = {})
        {
            editor->frame.doMeanwhile (
                [this, &left, then = std::move (then)]
                {
                    editor->view->removed();
                    editor->release (false);
                    editor->frame.closed = true;
                    instance.reset();
                    module.leave();
                    module.unload();
                    left = true;
                    if (then)
                        then();
                });
        }

        EnteredModule module;
        std::optional<Instance> instance;
        std::optional<Editor> editor;
    };
};

// A host that leaves the module before it releases the editor, attached or removed, releases it on another thread,
// and then the instance: the editor ends, and so do JUCE's machinery and its message thread, with the instance.
TEST_F (Vst3ViewExitThreads, AnEditorReleasedAfterTheHostLeftTheModuleEndsBeforeTheMachinery)
{
    // Whatever a process starts along with its first thread of its own is there before the count.
    std::jthread ([] {}).join();
    const auto threadsBefore = countThreads();
    for (const bool removed : { true, false })
    {
        EditorInModule opened (window);
        auto& [module, instance, edited] = opened;
        auto& editor = *edited;
        if (removed)
        {
            EXPECT_EQ (editor.view->removed(), kResultOk);
        }
        module.leave();
        EXPECT_TRUE (editor.release (true));
        instance.reset();
        EXPECT_TRUE (pumpUntil ([&] { return countThreads() == threadsBefore; })) << "removed " << removed;
    }
}

// Each host in a process of its own: a process that loads the module again and again has the thread checker take a
// later load's statics for an earlier load's memory.
class Vst3ViewExitThreadsLate : public Vst3ViewExitThreads, public testing::WithParamInterface<bool>
{};

// A host's run loop that calls every handler it was given after the editor has ended, removed or let go of without a
// removal, and again after the host has left the module, reaches nothing, whether it keeps no count of them or counts
// and holds them to the end, when its last release ends each; what the loop was given leaves it with the editor.
TEST_P (Vst3ViewExitThreadsLate, HandlersThatAHostsRunLoopCallsAfterTheEditorHasEndedCallNothing)
{
    const bool counts = GetParam();
    for (const bool removed : { true, false })
    {
        SCOPED_TRACE (testing::Message() << "counts " << counts << ", removed " << removed);
        HostRunLoop loop (counts);
        EditorInModule opened (window, &loop);
        auto& [module, instance, edited] = opened;
        ASSERT_TRUE (loop.watches());
        if (removed)
        {
            EXPECT_EQ (edited->view->removed(), kResultOk);
        }
        EXPECT_TRUE (edited->release (false));
        edited.reset();
        instance.reset();
        EXPECT_FALSE (loop.watches());
        EXPECT_EQ (loop.strays, 0);
        EXPECT_EQ (loop.unregistrations, loop.registrations);

        loop.callEveryOne();
        module.leave();
        loop.callEveryOne();
        // A host that counts ends what it held as it lets go of it.
        EXPECT_TRUE (loop.letGo());
    }
}
INSTANTIATE_TEST_SUITE_P (KeepingNoCountOrCounting, Vst3ViewExitThreadsLate, testing::Values (false, true));

// A host that removes the editor, lets go of it and ends its instance in its answer to the editor's own resize, from
// another thread with a lock of its own held that the frame takes to answer, and leaves the module as soon as the
// frame has answered, has the editor's content end before the instance's processor, and the editor before the module:
// no thread of the module's is left behind.
TEST_F (Vst3ViewExitThreads, AnEditorEndedInTheAnswerToItsOwnResizeEndsWhenTheHostLeavesTheModuleAtOnce)
{
    std::jthread ([] {}).join();
    const auto threadsBefore = countThreads();
    EditorInModule opened (window);
    auto& [module, instance, edited] = opened;
    auto& editor = *edited;
    std::recursive_mutex hostsLock;
    editor.frame.hostsLock = &hostsLock;
    std::atomic<bool> removed = false, released = false;
    const int answeredBefore = editor.frame.answered;
    editor.frame.doMeanwhile (
        [&]
        {
            std::jthread (
                [&]
                {
                    const std::scoped_lock held (hostsLock);
                    removed = editor.view->removed() == kResultOk;
                    released = editor.release (false);
                    editor.frame.closed = true;
                    instance.reset();
                })
                .join();
        });
    desktop.setWorkArea (1920, 1040);
    EXPECT_TRUE (pumpUntil ([&] { return editor.frame.closed && editor.frame.answered > answeredBefore; }));
    module.leave();

    EXPECT_TRUE (removed && released);
    EXPECT_TRUE (pumpUntil ([&] { return countThreads() == threadsBefore; }));
    EXPECT_EQ (editor.frame.afterClosing, 0);
}

namespace
{
/** Fails the test where a host's call has not returned, and ends its process, which nothing could end otherwise. */
void expectReturned (bool returned, const char* what)
{
    if (returned)
        return;
    ADD_FAILURE() << what << ": a call has not returned";
    std::fflush (nullptr);
    std::_Exit (EXIT_FAILURE);
}

/** Makes the call on a thread of its own, and waits for it for a while; says whether it returned. */
bool returnsInTime (std::function<void()> call)
{
    const auto returned = std::make_shared<std::atomic<bool>> (false);
    std::thread making (
        [call = std::move (call), returned]
        {
            call();
            *returned = true;
        });
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
         !*returned && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    if (*returned)
        making.join();
    else
        making.detach();
    return *returned;
}
} // namespace

// A host that removes the editor, lets go of it and ends its instance in its answer to the editor's own resize, and
// leaves the module and lets go of its file there, from another thread while the answer waits for a lock of the host's
// that that thread holds, or while the thread of its run loop waits for that thread, has the exit return at once. The
// module's file stays loaded for the removal and the end that wait for the resize, and JUCE's machinery ends after
// them: no thread of the module's is left behind. A host that enters the module again meanwhile finds it as a fresh
// one.
TEST_F (Vst3ViewExitThreads, AModuleLeftInTheAnswerToTheEditorsOwnResizeKeepsNoHostWaiting)
{
    enum class Leaving
    {
        inTheAnswer,
        underTheAnswersLock,
        whileTheLoopWaits
    };
    struct Case
    {
        const char* name;
        Leaving leaving;
        bool runLoop;
    };
    constexpr Case cases[] = {
        { "in the answer", Leaving::inTheAnswer, false },
        { "under the lock that the answer takes", Leaving::underTheAnswersLock, false },
        // The thread that attaches the editor is the message thread from then on, as the loop's thread.
        { "in the answer on the loop's thread", Leaving::inTheAnswer, true },
        { "while the loop's thread waits", Leaving::whileTheLoopWaits, true },
    };
    std::jthread ([] {}).join();
    const auto threadsBefore = countThreads();
    long height = 1080;
    for (const auto& [named, leaving, runLoop] : cases)
    {
        HostRunLoop loop;
        EditorInModule opened (window, runLoop ? &loop : nullptr);
        auto& [module, instance, edited] = opened;
        auto& editor = *edited;
        std::recursive_mutex hostsLock;
        bool removed = false, released = false, lockTaken = true;
        std::atomic<bool> left = false;
        const auto endAll = [&]
        {
            removed = editor.view->removed() == kResultOk;
            released = editor.release (false);
            editor.frame.closed = true;
            instance.reset();
        };
        const auto leave = [&]
        {
            module.leave();
            module.unload();
            left = true;
        };
        std::jthread other;
        editor.frame.doMeanwhile (
            [&]
            {
                if (leaving != Leaving::underTheAnswersLock)
                {
                    endAll();
                    if (leaving == Leaving::inTheAnswer)
                        leave();
                    return;
                }
                std::atomic<bool> holding = false;
                other = std::jthread (
                    [&]
                    {
                        const std::scoped_lock held (hostsLock);
                        endAll();
                        holding = true;
                        leave();
                    });
                while (!holding)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                // As long as a host that is stuck would wait.
                std::unique_lock answering (hostsLock, std::defer_lock);
                for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
                     !answering.try_lock() && (lockTaken = std::chrono::steady_clock::now() < end);)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            });
        const int answeredBefore = editor.frame.answered;
        height = height == 1080 ? 1040 : 1080;
        desktop.setWorkArea (1920, height);
        const auto answered = [&] { return editor.frame.answered > answeredBefore; };
        expectReturned (runLoop ? loop.runUntil (answered) : pumpUntil (answered), named);
        if (leaving == Leaving::whileTheLoopWaits)
            expectReturned (returnsInTime (leave), named);
        const auto threadsGone = [&] { return countThreads() == threadsBefore; };
        expectReturned (pumpUntil ([&] { return left.load(); }), named);
        other = {};

        EXPECT_TRUE (removed && released) << named;
        EXPECT_TRUE (lockTaken) << named;
        EXPECT_TRUE (runLoop ? loop.runUntil (threadsGone) : pumpUntil (threadsGone)) << named;
        EXPECT_FALSE (loop.watches()) << named;
        EXPECT_EQ (editor.frame.afterClosing, 0) << named;
    }
}

namespace
{
/** The stacks of the process's threads in its memory: the mappings of the size of a thread's default stack, beside
    their guard pages. A thread that has ended keeps its stack until it is joined. */
long countThreadStacks()
{
    pthread_attr_t defaults;
    std::size_t stackSize = 0;
    if (pthread_getattr_default_np (&defaults) != 0)
        return -1;
    pthread_attr_getstacksize (&defaults, &stackSize);
    pthread_attr_destroy (&defaults);

    std::ifstream maps ("/proc/self/maps");
    long stacks = 0;
    for (std::string line; std::getline (maps, line);)
    {
        std::uintptr_t start = 0, end = 0;
        char permissions[5] {};
        unsigned long offset = 0, inode = 0;
        char device[16] {};
        if (std::sscanf (line.c_str(), "%lx-%lx %4s %lx %15s %lu", &start, &end, permissions, &offset, device, &inode)
                == 6
            && std::string_view (permissions) == "rw-p" && inode == 0 && end - start == stackSize)
            ++stacks;
    }
    return stacks;
}
} // namespace

// A host that leaves the module in its answer to the editor's own resize, and enters it again, cycle after cycle,
// has the machinery end after each cycle's waiting removal, and the threads that end it leave nothing behind.
TEST_F (Vst3ViewExitThreads, AModuleLeftInTheAnswerCycleAfterCycleKeepsNoMoreMemory)
{
    constexpr int warmUp = 3, cycles = 15;
    std::jthread ([] {}).join();
    const auto threadsBefore = countThreads();
    long stacksAfterWarmUp = 0;
    for (int cycle = 0; cycle < warmUp + cycles; ++cycle)
    {
        if (cycle == warmUp)
            stacksAfterWarmUp = countThreadStacks();
        EditorInModule opened (window);
        auto& editor = *opened.editor;
        std::atomic<bool> left = false;
        opened.endAllInTheAnswer (left);
        const int answeredBefore = editor.frame.answered;
        desktop.setWorkArea (1920, cycle % 2 == 0 ? 1040 : 1080);
        expectReturned (pumpUntil ([&] { return editor.frame.answered > answeredBefore && left; }), "cycle");
        EXPECT_TRUE (pumpUntil ([&] { return countThreads() == threadsBefore; })) << cycle;
    }
    EXPECT_LT (countThreadStacks() - stacksAfterWarmUp, cycles / 2);
}

namespace
{
/** The cases of a host that ends its process while an editor's removal and end wait for the editor's own resize:
    its answer to the resize never returns, it never runs its run loop again, or its answer returns as the process's
    exit has begun, after the module's own part of it and before the module's statics go. */
constexpr std::array<const char*, 3> exitsWhile { "answering", "not running its loop", "answering into its exit" };
constexpr const char* exitCaseVariable = "MVL_HOST_EXITS_WHILE";

std::atomic<bool> exitBegun = false;

/** The host's part of the process's exit: lets its answer return, and gives the message thread time to finish. */
void letTheAnswerReturn()
{
    exitBegun = true;
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
}
} // namespace

// The host's part of the test below, which runs it in a process of its own; skipped in the test's own process.
TEST_F (Vst3ViewExitThreads, HostPartThatEndsItsProcessWhileAnEndWaits)
{
    const char* const named = std::getenv (exitCaseVariable);
    if (named == nullptr)
        GTEST_SKIP() << "the host's part of a test that runs it in a process of its own";

    const bool runLoop = std::string_view (named) == exitsWhile[1];
    const bool intoExit = std::string_view (named) == exitsWhile[2];
    if (intoExit)
    {
        // A first cycle has the module ask for its part of the exit, after the host's, as its machinery ends on the
        // message thread's finish, well within a second of the answer.
        EditorInModule first (window);
        if (std::atexit (letTheAnswerReturn) != 0)
            std::_Exit (4);
        std::atomic<bool> firstLeft = false;
        first.endAllInTheAnswer (firstLeft);
        desktop.setWorkArea (1920, 1040);
        if (!pumpUntil ([&] { return firstLeft.load(); }))
            std::_Exit (3);
        const auto ended = std::chrono::steady_clock::now() + std::chrono::seconds (1);
        (void) pumpUntil ([&] { return std::chrono::steady_clock::now() > ended; });
    }
    HostRunLoop loop;
    EditorInModule opened (window, runLoop ? &loop : nullptr);
    std::atomic<bool> left = false;
    opened.endAllInTheAnswer (left,
                              [runLoop, intoExit]
                              {
                                  while (!runLoop && !(intoExit && exitBegun))
                                      std::this_thread::sleep_for (std::chrono::milliseconds (intoExit ? 1 : 1000));
                              });
    desktop.setWorkArea (1920, intoExit ? 1080 : 1040);
    const auto isLeft = [&] { return left.load(); };
    if (!(runLoop ? loop.runUntil (isLeft) : pumpUntil (isLeft)))
        std::_Exit (3);
    std::fflush (nullptr);
    std::exit (EXIT_SUCCESS);
}

// A host that leaves the module in its answer to the editor's own resize and then ends its process, with the answer
// still waiting, its run loop never run again, or the answer returning as the exit goes on, ends: nothing that the
// module left waits for what never comes, nor starts as the process ends.
TEST (Vst3ModuleExit, AHostEndsItsProcessWhileARemovalWaitsForTheEditorsResize)
{
#ifdef __SANITIZE_THREAD__
    // The thread checker reports of this exit JUCE's timer thread, which the editor that waits keeps, locking JUCE's
    // timer lock as JUCE's statics destroy it at the process's end; JUCE's own code, and nothing of ours.
    GTEST_SKIP() << "JUCE's timer lock goes with the process's statics while JUCE's timer thread still uses it";
#endif
    for (const char* const named : exitsWhile)
    {
        // What the host leaves waiting for good as it ends its process is never freed.
        const int status = test::runInProcessOfItsOwn ("Vst3ViewExitThreads.HostPartThatEndsItsProcessWhileAnEndWaits",
                                                       exitCaseVariable, named, std::chrono::seconds (60), false);
        EXPECT_EQ (status, EXIT_SUCCESS) << named << (status == -1 ? ": the process has not ended" : "");
    }
}
