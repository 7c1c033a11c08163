/*
 * Draws test components on a TestDisplay and checks the pixels, the order of context notices and
 * the number of frames. FloodingSlave paints through the canvas and reports its notices through
 * whenTold, while Swatch is painted by JUCE and is looked for on the real screen. A context lives
 * from one showing of the display to its hiding, so ids such as glyph atlases have to be looked up
 * again each time. RenderTrigger, which decides at each tick whether a frame is due, is mostly
 * driven by hand with a made-up clock, so those counts do not depend on the machine's speed.
 */
#include "TestDisplay.h"
#include "gui/text/Fonts.h"
#include "support/Folders.h"

#include <atomic>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using namespace test;
using Area = juce::Rectangle<int>;

/** Fills far beyond its bounds. */
struct FloodingSlave : agui::OpenGLBaseComponentSlave
{
    // The parent does not own the slave. Tests keep it as a local or in a unique_ptr, and its
    // destructor takes it out of the parent.
    FloodingSlave (juce::Component& parent, Area bounds, juce::Colour floodColour = juce::Colours::white)
        : colour (floodColour)
    {
        setBounds (bounds);
        parent.addAndMakeVisible (*this);
    }

    void paintOnCanvas (SimpleCanvas& canvas, int, int, double) override
    {
        canvas.setColour (colour);
        canvas.fillPolygon ({ { -1000, -1000, 1000 }, { 1000, -1000, 1000 } });
    }

    // Most tests leave whenTold empty, and calling an empty std::function would throw, hence the
    // checked invocation.
    void onGLContextCreated (SimpleCanvas&) override { juce::NullCheckedInvocation::invoke (whenTold, "created"); }
    void onGLContextClosing (SimpleCanvas&) override { juce::NullCheckedInvocation::invoke (whenTold, "closing"); }

    juce::Colour colour;
    std::function<void (const std::string&)> whenTold;
};

/** An ordinary widget. */
struct Swatch : juce::Component
{
    explicit Swatch (juce::Component& parent)
    {
        setBounds (100, 50, 40, 40);
        parent.addAndMakeVisible (*this);
    }

    void paint (juce::Graphics& g) override { g.fillAll (colour); }

    juce::Colour colour = juce::Colours::red;
};

// Reads the middle pixel of the 40 by 40 swatch from the screen, not from a canvas frame, so it
// also works where no frame is drawn. The colour is read anew at each try, and the result is false
// if it has not appeared when pumpUntil gives up.
bool comesOnScreen (const Swatch& swatch)
{
    return pumpUntil ([&] { return captureScreen (swatch.getScreenBounds()).getPixelAt (20, 20) == swatch.colour; });
}

TEST (CanvasSlaves, AreClippedToTheirBoundsWhetherTheScaleIsTheHostsOrGlobal)
{
    // Both rounds end at a total scale of 2, once from the display and once from the desktop. The
    // slave's bounds of 10, 20, 100, 50 therefore cover 20, 40, 200, 100 in pixels.
    for (const bool global : { false, true })
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (global ? 2.0f : 1.0f);
        TestDisplay display (global ? 1.0f : 2.0f);
        FloodingSlave slave (display, { 10, 20, 100, 50 });

        const auto frame = display.render();
        EXPECT_EQ (frame.litArea(), Area (20, 40, 200, 100));
        EXPECT_EQ (frame.ink(), 200 * 100);
    }
    // The desktop is shared by the whole process, so a scale left at 2 would shift the pixels in
    // later tests.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

// At a global scale, the context's window gets its size just after the render thread has started on it, and on a
// loaded machine the context can be made first. Here the display is resized at that moment on purpose.
TEST (CanvasSlaves, AreDrawnWholeInTheFirstFrameWhenTheDisplayIsResizedWhileItsContextIsMade)
{
    TestDisplay display;
    const auto resize = [&] (int width, int height)
    {
        display.setSize (width, height);
        display.window.setSize (width, height);
    };
    resize (TestDisplay::width / 2, TestDisplay::height / 2);
    FloodingSlave slave (display, { 10, 20, 100, 50 });
    // Atomic because the callback sets it on the render thread while this thread polls it.
    std::atomic<bool> created = false;
    display.whenCreated = [&] (SimpleCanvas&) { created = true; };

    // No message is delivered until the frame is asked for, and a frame waits for the message thread.
    display.window.setVisible (true);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!created && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (1ms);
    // Without a context at this point, the resize below would not fall between its making and the
    // first frame.
    ASSERT_TRUE (created);
    resize (TestDisplay::width, TestDisplay::height);

    const auto frame = display.render();
    EXPECT_EQ (frame.litArea(), Area (10, 20, 100, 50));
    EXPECT_EQ (frame.ink(), 100 * 50);
}

TEST (CanvasSlaves, AreDrawnWithinTheirParentsAndOnlyWhileVisibleAndAlive)
{
    TestDisplay display;
    // Blue does not count as lit in litArea or brightest, so only the white child is measured. The
    // empty slave has no width, and any light from it would mean that its flood escaped its
    // bounds.
    FloodingSlave parent (display, { 10, 20, 100, 50 }, juce::Colours::blue), empty (display, { 200, 0, 0, 50 });
    auto child = std::make_unique<FloodingSlave> (parent, Area (80, 10, 100, 20));

    juce::Component plain;
    plain.setBounds (300, 100, 50, 50);
    display.addAndMakeVisible (plain);
    // This slave sits inside an ordinary component rather than another slave or the display, and
    // it is not drawn.
    FloodingSlave outOfReach (plain, { 50, 50 });

    // The child starts at 10 + 80 = 90 and 20 + 10 = 30. Its parent ends at x = 110, so only 20 of
    // its 100 pixels in width remain.
    EXPECT_EQ (display.render().litArea(), Area (90, 30, 20, 20));

    parent.setVisible (false);
    EXPECT_EQ (display.render().brightest(), 0);

    child.reset();
    parent.setVisible (true);
    const auto frame = display.render();
    EXPECT_EQ (frame.brightest(), 0);
    // This point lay under the child, so its blue shows that the parent is drawn again and the
    // deleted child is not.
    EXPECT_THAT (frame.rgb (95, 35), isColour (0, 0, 255));
}

TEST (CanvasThreads, EachShowingMakesANewContextAndTellsEveryoneInOrder)
{
    std::vector<std::string> events;
    TestDisplay display;
    FloodingSlave parent (display, {}), child (parent, {});
    // A hidden slave is still told of the context, so it can prepare what it needs before it is
    // shown.
    child.setVisible (false);

    int atlas = -1;
    display.whenCreated = [&] (SimpleCanvas& canvas)
    {
        const auto font = agui::Fonts::getAxisFont();
        // The atlas is registered before any slave is told, which is why the child's lookup in its
        // own notice can find it. The lookup climbs from the child through its parent to the
        // display.
        display.setId ("small", canvas.createGlyphAtlas (font.data(), font.size(), true, 16, 0, 1));
        events.push_back ("master created");
    };
    display.whenClosing = [&] (SimpleCanvas&) { events.push_back ("master closing"); };
    parent.whenTold = [&] (const std::string& what) { events.push_back ("parent " + what); };
    child.whenTold = [&] (const std::string& what)
    {
        atlas = child.lookupId ("small");
        events.push_back ("child " + what);
    };

    // The second round shows that a new context starts the whole sequence again. Creation runs
    // from the display down to the child and closing runs back up, so a child can still use its
    // ancestors' ids while it closes.
    for (int showing = 0; showing < 2; ++showing)
    {
        events.clear();
        display.setVisible (true);
        EXPECT_GT (display.render ([&] (SimpleCanvas& c) { c.drawText (atlas, { "123", {} }); }).ink(), 10.0);
        display.setVisible (false);
        EXPECT_THAT (events, testing::ElementsAre ("master created", "parent created", "child created", "child closing",
                                                   "parent closing", "master closing"));
    }

    // An id that no ancestor has set gives -1, and so does a slave that has no parent at all.
    EXPECT_EQ (child.lookupId ("large"), -1);
    EXPECT_EQ (agui::OpenGLBaseComponentSlave().lookupId ("small"), -1);
}

TEST (CanvasThreads, ASlaveThatJoinsALiveContextIsToldOfItOnceBeforeItIsDrawn)
{
    std::vector<std::string> events;
    TestDisplay display;
    display.whenCreated = [&] (SimpleCanvas& canvas)
    {
        const auto font = agui::Fonts::getAxisFont();
        display.setId ("small", canvas.createGlyphAtlas (font.data(), font.size(), true, 16, 0, 1));
    };
    display.render();

    struct Label : FloodingSlave
    {
        using FloodingSlave::FloodingSlave;

        void paintOnCanvas (SimpleCanvas& canvas, int, int, double) override
        {
            canvas.setColour (juce::Colours::white);
            canvas.drawText (atlas, { "123", {} });
        }

        int atlas = -1;
    };

    FloodingSlave holder (display, { 0, 0, 200, 100 }, juce::Colours::transparentBlack);
    // The holder has already joined the live display here, but it is told only when a frame is
    // drawn. A frame waits for the message thread, so the callback is in place in time.
    holder.whenTold = [&] (const std::string& what) { events.push_back ("holder " + what); };
    Label label (holder, { 10, 10, 100, 40 });
    label.whenTold = [&] (const std::string& what)
    {
        // The atlas stays -1 until this notice arrives. Had the label been painted first, its text
        // would have had no atlas to draw from.
        label.atlas = label.lookupId ("small");
        events.push_back ("label " + what);
    };

    EXPECT_GT (display.render().ink(), 10.0);
    EXPECT_THAT (events, testing::ElementsAre ("holder created", "label created"));

    // Moving within the same context tells it nothing new.
    display.addAndMakeVisible (label);
    EXPECT_GT (display.render().ink(), 10.0);

    display.setVisible (false);
    // The label is now the holder's sibling and comes after it, so it is told second. As its child
    // it would have heard of the closing first.
    EXPECT_THAT (events, testing::ElementsAre ("holder created", "label created", "holder closing", "label closing"));
}

TEST (CanvasThreads, ASlaveTakenOutOfAHiddenDisplayHearsNothingOfItsNextContext)
{
    std::vector<std::string> events;
    TestDisplay display;
    FloodingSlave kept (display, { 0, 0, 10, 10 }), taken (display, { 20, 0, 10, 10 });
    kept.whenTold = [&] (const std::string& what) { events.push_back ("kept " + what); };
    taken.whenTold = [&] (const std::string& what) { events.push_back ("taken " + what); };

    display.render();
    display.setVisible (false);
    // Removed while no context exists, the slave must leave nothing behind that the next context
    // would still notify or draw.
    display.removeChildComponent (&taken);

    events.clear();
    display.setVisible (true);
    EXPECT_EQ (display.render().litArea(), Area (0, 0, 10, 10));
    display.setVisible (false);
    EXPECT_THAT (events, testing::ElementsAre ("kept created", "kept closing"));
}

TEST (CanvasPacing, ABusyChildCostsAFrameATickAtMostAndItsLastColourIsShown)
{
    TestDisplay display;
    Swatch swatch (display);
    display.render();
    ASSERT_TRUE (comesOnScreen (swatch));
    // The canvas must not swallow mouse hits: a point on the swatch finds the swatch, and one
    // beside it finds the display.
    EXPECT_EQ (display.getComponentAt (swatch.getBounds().getCentre()), &swatch);
    EXPECT_EQ (display.getComponentAt (5, 5), &display);

    // Against the clock, a loaded machine can only lower the number of frames.
    const auto framesPerSecond = [&] (int steps, auto step)
    {
        const int framesBefore = display.frames;
        const double start = juce::Time::getMillisecondCounterHiRes();
        for (int i = 0; i < steps; ++i)
            step();
        return (display.frames - framesBefore) * 1000.0 / (juce::Time::getMillisecondCounterHiRes() - start);
    };

    // 500 steps of 2 ms repaint for at least a second, far more often than the tick of about 33
    // ms. One frame a tick makes about 30 a second, just under the limit of 34. The hue turns
    // about 5.5 times and ends far from the starting red, so an early colour left on screen would
    // be noticed.
    const double busy = framesPerSecond (500,
                                         [&]
                                         {
                                             swatch.colour = swatch.colour.withRotatedHue (0.011f);
                                             swatch.repaint();
                                             pumpFor (2ms);
                                         });
    EXPECT_LT (busy, 34.0);
    EXPECT_TRUE (comesOnScreen (swatch));

    const double idle = framesPerSecond (1, [] { pumpFor (2s); });
    EXPECT_LT (idle, 2.1);
    RecordProperty ("framesPerSecond", std::to_string (busy) + " busy, " + std::to_string (idle) + " idle");
}

struct RenderTriggerTest : testing::Test
{
    RenderTriggerTest()
    {
        display.setBounds (0, 0, 200, 200);
        display.addToDesktop (0);
        trigger.setTicking (true);
        // Uses up the frame that a new trigger gives at its first tick, so that each test starts
        // from a quiet state.
        framesIn (1);
    }

    // Only the count starts again at each call. The clock runs on in steps of 33 ms, so requests
    // and the one-second rhythm carry over from one call to the next.
    int framesIn (int ticks)
    {
        frames = 0;
        for (int i = 0; i < ticks; ++i)
            trigger.tick (nowMs += 33);
        return frames;
    }

    juce::Component display;
    int frames = 0;
    juce::int64 nowMs = 0;
    // Declared last and so destroyed first, while the display and the counter its callback uses
    // still exist.
    agui::RenderTrigger trigger { display, [this] { ++frames; } };
};

TEST_F (RenderTriggerTest, ARequestGivesItsFramesAndNeverTakesAnyAway)
{
    trigger.requestFramesFor (12);
    // 12 ms is less than one tick, yet the request still earns a frame. The other nine ticks give
    // none.
    EXPECT_EQ (framesIn (10), 1);

    trigger.requestFramesFor (1000);
    trigger.requestFramesFor (12);
    trigger.requestFrame();
    // 1000 ms holds 30 whole ticks of 33 ms. The two shorter requests made afterwards must not cut
    // that down, and the last ten ticks are quiet again.
    EXPECT_EQ (framesIn (40), 30);

    trigger.requestFramesFor (0);
    EXPECT_EQ (framesIn (10), 0);
}

TEST_F (RenderTriggerTest, OneThatIsNotTickingDecidesNothing)
{
    trigger.setTicking (false);
    trigger.requestFramesFor (1000);
    // 100 ticks are 3.3 seconds, so even the frame a second of a quiet display is withheld.
    EXPECT_EQ (framesIn (100), 0);
}

TEST_F (RenderTriggerTest, AQuietOrHiddenDisplayGetsAFrameASecond)
{
    bool wanted = false;
    trigger.setNeedsRenderCallback ([&] { return wanted; });
    // 3.3 seconds of ticks hold three full seconds, hence three frames.
    EXPECT_EQ (framesIn (100), 3);

    wanted = true;
    EXPECT_EQ (framesIn (100), 100);

    display.removeFromDesktop();
    // The callback still asks for frames, but off the desktop the display falls back to one a
    // second.
    EXPECT_EQ (framesIn (100), 3);
}

TEST_F (RenderTriggerTest, TheMouseGivesAFrameOnlyWhenItMovesOverTheDisplay)
{
    // Only while the process has the keyboard focus, the user is working with it.
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    juce::Desktop::setMousePosition (display.localPointToGlobal (juce::Point (20, 50)));
    EXPECT_EQ (framesIn (3), 0);

    display.setWantsKeyboardFocus (true);
    display.setVisible (true);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            // The window system may grant the focus late or refuse it at first, so it is asked for
            // again at each try.
            display.grabKeyboardFocus();
            return display.hasKeyboardFocus (false);
        }));

    // The first move to 50 gives one frame in three ticks, so a move counts once. Staying at 50
    // gives none, one pixel more gives another, and 300 lies outside the display's width of 200.
    for (const auto& [x, expected] : { std::pair { 50, 1 }, { 50, 0 }, { 51, 1 }, { 300, 0 } })
    {
        juce::Desktop::setMousePosition (display.localPointToGlobal (juce::Point (x, 50)));
        EXPECT_EQ (framesIn (3), expected) << x;
    }
}

TEST (RenderTriggerThreads, AContextStartsAndStopsTickingWithoutWaitingForATick)
{
    juce::Component display;
    display.setBounds (0, 0, 200, 200);
    display.addToDesktop (0);

    agui::RenderTrigger busy { display, [] {} }, starting { display, [] {} };
    std::atomic<bool> switched { false };
    std::thread contextThread;
    bool switchedDuringTick = false;

    // The test runs in the middle of the shared timer's pass, as an owner's test of a display does.
    busy.setNeedsRenderCallback (
        [&]
        {
            // Only the first call starts the thread; later ticks find it joinable and just answer
            // false.
            if (!contextThread.joinable())
            {
                contextThread = std::thread (
                    [&]
                    {
                        starting.setTicking (true);
                        starting.setTicking (false);
                        switched = true;
                    });

                // The tick is held open until the other thread has switched. If setTicking waited
                // for the tick to end, neither could go on, so the wait gives up after two seconds
                // and the flag stays false.
                for (const auto giveUp = std::chrono::steady_clock::now() + 2s;
                     !switched && std::chrono::steady_clock::now() < giveUp;)
                    std::this_thread::sleep_for (1ms);

                switchedDuringTick = switched;
            }
            return false;
        });

    busy.setTicking (true);
    EXPECT_TRUE (pumpUntil ([&] { return contextThread.joinable(); }, 5s));
    contextThread.join();
    EXPECT_TRUE (switchedDuringTick);
}

TEST (CanvasWithoutOpenGL, OrdinaryChildrenAreStillShown)
{
    // The test runs itself again: on a display that lacks the extension, and with a driver that cannot give the
    // version the canvas needs.
    constexpr auto rerunMark = "MVL_CANVAS_WITHOUT_OPENGL=1";
    // The variable is set only in the rerun, which keeps the child from starting children of its
    // own.
    if (std::getenv ("MVL_CANVAS_WITHOUT_OPENGL") == nullptr)
    {
        for (const auto* lack : { "MVL_XVFB_OPTIONS=-extension GLX", "MESA_GL_VERSION_OVERRIDE=2.1" })
        {
            juce::ChildProcess rerun;
            ASSERT_TRUE (rerun.start (
                juce::StringArray ("env", rerunMark, lack, sourcePath ("tests/support/sandbox"), "--display",
                                   juce::File ("/proc/self/exe").getLinkedTarget().getFullPathName(),
                                   "--gtest_filter=CanvasWithoutOpenGL.*")));
            EXPECT_THAT (rerun.readAllProcessOutput().toStdString(), testing::HasSubstr ("[  PASSED  ] 1 test"))
                << lack;
        }
        // The outer run has a working OpenGL, so the checks below are left to the reruns.
        return;
    }

    ASSERT_FALSE (SimpleCanvasMaster::isOpenGLAvailable());
    TestDisplay display;
    Swatch swatch (display);
    // The swatch is looked for on the screen instead of in a rendered frame, since no canvas frame
    // comes here and the count stays at zero.
    display.window.setVisible (true);
    display.triggerRepaint();
    EXPECT_TRUE (comesOnScreen (swatch));
    EXPECT_EQ (display.frames, 0);
}
} // namespace
