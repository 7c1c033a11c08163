// Before the X declarations, whose macros would break it.
#include <gtest/gtest.h>

// JUCE's connection to the display comes with its X declarations, which it gives only to the first inclusion.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/InputDriver.h"
#include "support/MessagePump.h"

namespace test
{
namespace
{
/** Sends a button event to the window as the server would, then waits for an answer on the same connection, as JUCE
    does in many calls: Xlib reads the event into its queue on the way, and the connection has nothing new to say.
*/
void queueButtonEvent (const juce::Component& window, bool press)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = reinterpret_cast<::Window> (window.getPeer()->getNativeHandle());
    const auto onScreen = pointIn (window, 10, 10);

    XEvent event {};
    auto& button = event.xbutton;
    button.type = press ? ButtonPress : ButtonRelease;
    button.window = handle;
    button.root = DefaultRootWindow (display);
    button.x = button.y = 10;
    button.x_root = onScreen.x;
    button.y_root = onScreen.y;
    button.state = press ? 0 : Button1Mask;
    button.button = Button1;
    button.same_screen = True;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ASSERT_NE (XSendEvent (display, handle, False, NoEventMask, &event), 0);
    XSync (display, False);
    ASSERT_GT (XEventsQueued (display, QueuedAlready), 0);
}

bool isButtonDown()
{
    return juce::Desktop::getInstance().getMainMouseSource().isDragging();
}
} // namespace

TEST (EventLoop, EventsThatXlibHasReadAlreadyAreDeliveredWithNothingElseToCome)
{
    juce::Component content;
    content.setSize (100, 100);
    const TestWindow window (content);
    pumpMessages();

    queueButtonEvent (window, true);
    EXPECT_TRUE (pumpUntil (isButtonDown)) << "the press never arrived";

    queueButtonEvent (window, false);
    EXPECT_TRUE (pumpUntil ([] { return !isButtonDown(); })) << "the release never arrived";
}
} // namespace test
