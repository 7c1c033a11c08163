#include "TestDisplay.h"
#include "support/InputDriver.h"
#include "support/MessagePump.h"

namespace
{
struct MoveRecorder : juce::Component
{
    void mouseMove (const juce::MouseEvent& event) override { last = event.getScreenPosition(); }

    juce::Point<int> last;
};
} // namespace

TEST (CanvasInput, AnEventThatArrivesDuringARequestToTheServerIsStillDelivered)
{
    test::TestDisplay display;
    MoveRecorder recorder;
    recorder.setBounds (display.getLocalBounds());
    display.addAndMakeVisible (recorder);
    display.render();
    test::mouse::moveTo (test::centreOf (recorder));

    // The displays must deliver the event themselves, as they must in a host's loop.
    const test::LeaveEventsAlreadyRead toTheDisplays;
    for (int step = 1; step <= 3; ++step)
    {
        const auto target = test::centreOf (recorder).translated (step, 0);
        juce::ChildProcess xdotool;
        ASSERT_TRUE (xdotool.start ("xdotool mousemove " + juce::String (target.x) + " " + juce::String (target.y)));
        ASSERT_TRUE (xdotool.waitForProcessToFinish (20000));

        // Waiting for this answer takes the event off the connection, as the requests of a frame do.
        ASSERT_EQ (juce::Desktop::getMousePosition(), target);
        ASSERT_TRUE (test::pumpUntil ([&] { return recorder.last == target; }, std::chrono::seconds (10)));
    }
}
