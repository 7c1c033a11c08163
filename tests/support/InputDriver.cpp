#include "support/InputDriver.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Last, because of their macros.
#include <X11/Xlib.h>

extern char** environ;

using namespace std::chrono_literals;

namespace test
{
namespace
{
/** No messages are delivered while xdotool runs, so a sequence of commands arrives as one burst.

    It is started with posix_spawn, whose child runs nothing before the program: a child forked from this process, which
    has many threads, must not allocate before it execs, and one that does can wait for ever on a lock that another
    thread held at the fork, as AddressSanitizer's allocator showed.
*/
void xdotool (const juce::StringArray& arguments)
{
    std::vector<std::string> words { "xdotool" };
    for (const auto& argument : arguments)
        words.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    int pipe[2] {};
    ASSERT_EQ (::pipe2 (pipe, O_CLOEXEC), 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, pipe[1], STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawnp (&child, "xdotool", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipe[1]);

    std::string output;
    std::array<char, 256> chunk {};
    for (ssize_t got = 0; (got = ::read (pipe[0], chunk.data(), chunk.size())) > 0;)
        output.append (chunk.data(), static_cast<std::size_t> (got));
    ::close (pipe[0]);

    const auto command = arguments.joinIntoString (" ");
    ASSERT_EQ (spawned, 0) << command;
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "xdotool " << command << ": " << output;

    // On a busy machine the pause can be over before anything has been delivered.
    pumpMessages();
    pumpFor (20ms);
    pumpMessages();
}

bool isButtonDown()
{
    return juce::Desktop::getInstance().getMainMouseSource().isDragging();
}

/** The window manager may hold a press back for a while. It never arrives if the pointer is not on a window of ours. */
void awaitButtonState (bool down)
{
    std::ignore = pumpUntil ([down] { return isButtonDown() == down; }, 2s);
}

/** Whether a press where the pointer is goes to one of this process's windows: the innermost window there that takes
    presses is one of its peers. A plug-in module's editor in one of them has windows of its own, and presses into an
    OpenGL view go on to the peer it is in.
*/
bool pressGoesToOwnWindow()
{
    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), XCloseDisplay);

    if (display == nullptr)
        return false;

    std::vector<::Window> windowsAtPointer { DefaultRootWindow (display.get()) };

    for (;;)
    {
        ::Window root {}, child {};
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int buttons = 0;

        if (!XQueryPointer (display.get(), windowsAtPointer.back(), &root, &child, &rootX, &rootY, &x, &y, &buttons)
            || child == 0)
            break;

        windowsAtPointer.push_back (child);
    }

    for (auto window = windowsAtPointer.rbegin(); window != windowsAtPointer.rend(); ++window)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display.get(), *window, &attributes) != 0
            && (attributes.all_event_masks & ButtonPressMask) != 0)
        {
            for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
                if (reinterpret_cast<::Window> (juce::ComponentPeer::getPeer (i)->getNativeHandle()) == *window)
                    return true;

            return false;
        }
    }

    return false;
}
} // namespace

TestWindow::TestWindow (juce::Component& content, juce::Point<int> topLeft, float scale)
{
    addAndMakeVisible (content);
    content.setTopLeftPosition (0, 0);
    content.setTransform (juce::AffineTransform::scale (scale));
    setSize (content.getBoundsInParent().getWidth(), content.getBoundsInParent().getHeight());
    setWantsKeyboardFocus (true);

    setTopLeftPosition (topLeft);
    addToDesktop (0);
    setVisible (true);

    // The window manager is asked for the focus: it would take back one that was grabbed behind its back.
    EXPECT_TRUE (pumpUntil (
        [this]
        {
            getPeer()->toFront (false);
            pumpFor (20ms);
            return getPeer()->isFocused();
        }));
    pumpFor (50ms);

    if (getPosition() != topLeft)
    {
        setTopLeftPosition (topLeft);
        pumpFor (200ms);
    }

    // The pointer starts at the window's corner, wherever the last test left it.
    mouse::moveTo (getScreenPosition());
    grabKeyboardFocus();
}

juce::Point<int> centreOf (const juce::Component& component)
{
    return component.getScreenBounds().getCentre();
}

juce::Point<int> pointIn (const juce::Component& component, int x, int y)
{
    return component.localPointToGlobal (juce::Point (x, y));
}

void mouse::moveTo (juce::Point<int> screenPosition)
{
    xdotool ({ "mousemove", juce::String (screenPosition.x), juce::String (screenPosition.y) });
}

void mouse::press (Button button)
{
    const bool toOwnWindow = pressGoesToOwnWindow();
    xdotool ({ "mousedown", juce::String (int (button)) });

    // A test that went on without its press would pass or fail for the wrong reason.
    if (toOwnWindow)
        EXPECT_TRUE (pumpUntil (isButtonDown)) << "the press never arrived";
    else
        awaitButtonState (true);
}

void mouse::release (Button button)
{
    xdotool ({ "mouseup", juce::String (int (button)) });
    awaitButtonState (false);
}

void mouse::click (juce::Point<int> screenPosition, Button button)
{
    moveTo (screenPosition);
    press (button);
    release (button);
}

void mouse::click (const juce::Component& component, Button button)
{
    click (centreOf (component), button);
}

void mouse::doubleClick (juce::Point<int> screenPosition)
{
    moveTo (screenPosition);
    xdotool ({ "click", "--repeat", "2", "--delay", "10", "1" });
}

void mouse::drag (juce::Point<int> from, juce::Point<int> distance, int numSteps)
{
    moveTo (from);
    press();

    for (int step = 1; step <= numSteps; ++step)
        moveTo (from + distance * step / numSteps);

    release();
}

void mouse::wheel (int notches)
{
    xdotool ({ "click", "--repeat", juce::String (std::abs (notches)), "--delay", "10", notches > 0 ? "4" : "5" });
}

void keyboard::press (const juce::String& key)
{
    xdotool ({ "key", key });
}

void keyboard::type (const juce::String& text)
{
    xdotool ({ "type", "--", text });
}

keyboard::ScopedKey::ScopedKey (juce::String heldKey) : key (std::move (heldKey))
{
    xdotool ({ "keydown", key });
}

keyboard::ScopedKey::~ScopedKey()
{
    xdotool ({ "keyup", key });
}
} // namespace test
