#include "support/Folders.h"
#include "support/InputDriver.h"
#include "support/MessagePump.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <initializer_list>
#include <memory>

using namespace test;
using namespace std::chrono_literals;

namespace
{
/** What a command writes to its standard output. Its errors are left out: xdotool reports there the windows that
    vanish while it searches. */
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command, juce::ChildProcess::wantStdOut) ? process.readAllProcessOutput().trim()
                                                                   : juce::String();
}

using Connection = std::unique_ptr<Display, decltype (&XCloseDisplay)>;

Connection connect()
{
    return { XOpenDisplay (nullptr), XCloseDisplay };
}

::Window windowOf (const juce::String& window)
{
    return static_cast<::Window> (window.getLargeIntValue());
}

/** Asks the window manager to give a window states, as a desktop's own controls do. */
void askForStates (const juce::String& window, std::initializer_list<const char*> states, bool add = true)
{
    const auto display = connect();
    ASSERT_NE (display, nullptr);

    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = windowOf (window);
    request.xclient.message_type = XInternAtom (display.get(), "_NET_WM_STATE", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = add ? 1 : 0;
    int field = 1;
    for (const auto* state : states)
        request.xclient.data.l[field++] = static_cast<long> (XInternAtom (display.get(), state, False));
    request.xclient.data.l[3] = 1; // from an application
    XSendEvent (display.get(), DefaultRootWindow (display.get()), False,
                SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

/** The numbers of a property of the root window or of another. */
std::vector<long> property (const char* name, ::Window window = 0)
{
    const auto display = connect();
    if (display == nullptr)
        return {};

    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;

    if (XGetWindowProperty (display.get(), window != 0 ? window : DefaultRootWindow (display.get()),
                            XInternAtom (display.get(), name, False), 0, 64, False, AnyPropertyType, &type, &format,
                            &count, &left, &data)
            == Success
        && data != nullptr)
    {
        if (format == 32)
            values.assign (reinterpret_cast<long*> (data), reinterpret_cast<long*> (data) + count);

        XFree (data);
    }

    return values;
}

/** The part of the screen that the window manager leaves to windows, on the first desktop. */
juce::Rectangle<int> workArea()
{
    const auto area = property ("_NET_WORKAREA");
    return area.size() < 4 ? juce::Rectangle<int>()
                           : juce::Rectangle<int> (int (area[0]), int (area[1]), int (area[2]), int (area[3]));
}

bool isFullScreen (const juce::String& window)
{
    const auto display = connect();
    const auto fullScreen = static_cast<long> (XInternAtom (display.get(), "_NET_WM_STATE_FULLSCREEN", False));
    const auto states = property ("_NET_WM_STATE", windowOf (window));
    return std::find (states.begin(), states.end(), fullScreen) != states.end();
}

/** A panel along the top of the screen, as desktops have, which the window manager keeps out of the work area. */
class TopPanel
{
public:
    static constexpr int height = 32;

    TopPanel()
    {
        auto* x = display.get();
        const auto screenWidth = unsigned (DisplayWidth (x, DefaultScreen (x)));
        panel = XCreateSimpleWindow (x, DefaultRootWindow (x), 0, 0, screenWidth, height, 0, 0, 0x404040);

        const auto dock = XInternAtom (x, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty (x, panel, XInternAtom (x, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&dock), 1);
        XSizeHints place {};
        place.flags = USPosition;
        XSetWMNormalHints (x, panel, &place);

        // Left, right, top and bottom, then where each edge's strip begins and ends.
        const std::array<long, 12> strut { 0, 0, height, 0, 0, 0, 0, 0, 0, long (screenWidth) - 1, 0, 0 };
        XChangeProperty (x, panel, XInternAtom (x, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (strut.data()), int (strut.size()));
        XMapWindow (x, panel);
        XFlush (x);

        shown = pumpUntil ([] { return workArea().getY() == height; }, 10s);
    }

    bool shown = false;

private:
    Connection display = connect();
    ::Window panel = 0;
};

/** The program on its own, in its window, while it lives. */
class StandaloneProgram
{
public:
    StandaloneProgram()
    {
        program.start (buildPath ("dist/Marnivault"), 0);
        shown = pumpUntil (
            [this]
            {
                window = run ({ "xdotool", "search", "--onlyvisible", "--name", "^Marnivault$" });
                return window.isNotEmpty() && window.containsOnly ("0123456789");
            },
            30s);

        // It is placed and painted by then.
        pumpFor (2s);
    }

    ~StandaloneProgram() { program.kill(); }

    /** Where the window manager says that the window is, on the screen. */
    juce::Rectangle<int> bounds() const
    {
        const auto lines = juce::StringArray::fromLines (run ({ "xdotool", "getwindowgeometry", "--shell", window }));
        juce::StringPairArray facts;

        for (const auto& line : lines)
            facts.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

        return { facts["X"].getIntValue(), facts["Y"].getIntValue(), facts["WIDTH"].getIntValue(),
                 facts["HEIGHT"].getIntValue() };
    }

    bool isRunning() const { return program.isRunning(); }

    juce::String window;
    bool shown = false;

private:
    mutable juce::ChildProcess program;
};

juce::String sizeName (juce::Rectangle<int> area)
{
    return juce::String (area.getWidth()) + "x" + juce::String (area.getHeight());
}
} // namespace

// Run on screens of several sizes; see the list of tests.
TEST (StandaloneWindow, OpensWholeInsideTheWorkAreaWithItsCloseButtonInReach)
{
    const TopPanel panel;
    ASSERT_TRUE (panel.shown) << "the window manager keeps no room for a panel";
    const auto area = workArea();

    const StandaloneProgram program;
    ASSERT_TRUE (program.shown) << "the program shows no window";
    const auto bounds = program.bounds();
    const auto screen = area.withTop (0);
    saveScreenshot (captureScreen (screen), "standalone-opened-" + sizeName (screen));

    EXPECT_TRUE (area.contains (bounds)) << bounds.toString() << " in " << area.toString();

    // Its title bar is the editor's width less its own border, and as high as the framework's is to that width.
    constexpr int windowWidth = 1495, titleBarHeight = 26;
    const auto scale = float (bounds.getWidth()) / float (windowWidth);
    const auto titleBar = bounds.withHeight (juce::roundToInt (titleBarHeight * scale));
    EXPECT_GE (scale, 0.5f);
    EXPECT_TRUE (area.contains (titleBar));

    // The close button is the last in the title bar, square.
    mouse::click (titleBar.getTopRight() + juce::Point (-titleBar.getHeight() / 2 - 2, titleBar.getHeight() / 2));
    EXPECT_TRUE (pumpUntil ([&] { return !program.isRunning(); }, 10s)) << "the close button did not end the program";
}

TEST (StandaloneWindow, KeepsItsSizeWhenTheWindowManagerIsAskedToResizeIt)
{
    const StandaloneProgram program;
    ASSERT_TRUE (program.shown) << "the program shows no window";
    const auto before = program.bounds();
    saveScreenshot (captureScreen (before), "standalone-before");

    // The window manager's own way: Alt and a drag with the right button, from near a corner inwards.
    {
        const keyboard::ScopedKey alt ("alt");
        const auto corner = before.getBottomRight() - juce::Point (40, 40);
        mouse::moveTo (corner);
        mouse::press (mouse::Button::right);

        for (int step = 1; step <= 4; ++step)
            mouse::moveTo (corner - juce::Point (100, 60) * step);

        mouse::release (mouse::Button::right);
    }

    pumpFor (500ms);
    EXPECT_EQ (program.bounds(), before);

    // A program's request to the window manager.
    run ({ "xdotool", "windowsize", program.window, "900", "600" });
    pumpFor (500ms);
    EXPECT_EQ (program.bounds(), before);

    askForStates (program.window, { "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ" });
    pumpFor (500ms);
    EXPECT_EQ (program.bounds(), before);

    // Full screen is refused like maximising, and leaves nothing to undo.
    askForStates (program.window, { "_NET_WM_STATE_FULLSCREEN" });
    pumpFor (1s);
    EXPECT_FALSE (isFullScreen (program.window));
    EXPECT_EQ (program.bounds(), before);
    saveScreenshot (captureScreen (before), "standalone-after");

    askForStates (program.window, { "_NET_WM_STATE_FULLSCREEN" }, false);
    pumpFor (500ms);
    EXPECT_EQ (program.bounds(), before);
}
