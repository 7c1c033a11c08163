#include "support/Folders.h"
#include "support/InputDriver.h"
#include "support/MessagePump.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

using namespace test;
using namespace std::chrono_literals;

namespace
{
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command) ? process.readAllProcessOutput().trim() : juce::String();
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
                return window.isNotEmpty();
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
    saveScreenshot (captureScreen (before), "standalone-after");
}
