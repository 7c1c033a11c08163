#include "support/Folders.h"
#include "support/InputDriver.h"
#include "support/MessagePump.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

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

/** Asks the window manager to maximise a window, as a desktop's own controls do. */
void askToMaximise (const juce::String& window)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = static_cast<::Window> (window.getLargeIntValue());
    request.xclient.message_type = XInternAtom (display, "_NET_WM_STATE", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = 1; // add
    request.xclient.data.l[1] = static_cast<long> (XInternAtom (display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    request.xclient.data.l[2] = static_cast<long> (XInternAtom (display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    request.xclient.data.l[3] = 1; // from an application
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                &request);
    XCloseDisplay (display);
}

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

    juce::String window;
    bool shown = false;

private:
    juce::ChildProcess program;
};
} // namespace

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

    askToMaximise (program.window);
    pumpFor (500ms);
    EXPECT_EQ (program.bounds(), before);
    saveScreenshot (captureScreen (before), "standalone-after");
}
