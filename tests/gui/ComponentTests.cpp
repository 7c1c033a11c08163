/*
 * Checks the base component's mouse styles, hooks, hit test and fades, then the animation ticker,
 * the mask and the maximised panel. Mouse input, fades and animations advance while the test pumps
 * messages, so most expectations wait for a state, and those without a wait demand that the effect
 * is there at once. Destroying a component from its own callback is part of what is tested.
 */
#include "gui/Widgets.h"
#include "gui/animation/AnimationTicker.h"
#include "gui/components/MainPanel.h"
#include "gui/components/Mask.h"
#include "gui/layers/MouseStateITag.h"
#include "support/PaintCounter.h"
#include "support/ScreenPlaces.h"

using namespace agui;
using namespace test;
using namespace std::chrono_literals;

TEST (BaseComponent, AttachedStylesFollowTheMouseAndTheEnablement)
{
    BaseComponent component;
    const auto look = miniwl::makeRef<MouseStateITag> (juce::Colours::grey);
    component.attachStyleITag (look);
    const Stage stage (component, 50, 50);
    // Waits for the state, since mouse events arrive some time after they are sent.
    const auto becomes = [&] (MouseState state) { return pumpUntil ([&] { return look->getMouseState() == state; }); };

    mouse::moveTo (centreOf (component));
    EXPECT_TRUE (becomes (MouseState::over));
    mouse::press();
    mouse::moveTo (stage.emptySpot());
    // A press that began on the component keeps it down even when the pointer has left it; the
    // release outside then leads to normal, not over.
    EXPECT_TRUE (becomes (MouseState::down));
    mouse::release();
    EXPECT_TRUE (becomes (MouseState::normal));

    component.setEnabled (false);
    mouse::click (component);
    EXPECT_EQ (look->getMouseState(), MouseState::disabled);
    component.detachStyleITag (look);
    // Detaching puts the style back to normal although the component is still disabled.
    EXPECT_EQ (look->getMouseState(), MouseState::normal);
}

TEST (BaseComponent, StylesStayPutWhileNotFollowingAndCatchUpWhenFollowingAgain)
{
    BaseComponent component;
    const auto look = miniwl::makeRef<MouseStateITag> (juce::Colours::grey);
    component.attachStyleITag (look);
    const Stage stage (component, 50, 50);

    component.setFollowMouseState (false);
    mouse::moveTo (centreOf (component));
    // The component must know of the pointer first, or the style could be normal merely because
    // nothing had arrived yet.
    ASSERT_TRUE (pumpUntil ([&] { return component.isMouseOver(); }));
    mouse::press();
    EXPECT_EQ (look->getMouseState(), MouseState::normal);
    mouse::release();

    component.setFollowMouseState (true);
    // No mouse event is needed: the style takes up the current state as soon as it follows again.
    EXPECT_EQ (look->getMouseState(), MouseState::over);
}

TEST (BaseComponent, HooksRunAfterTheHandlerUnlessAskedAndMayDestroyTheComponent)
{
    struct Logging : BaseComponent
    {
        explicit Logging (Log& target) : log (target) {}
        void onMouseDown (const juce::MouseEvent&) override { log.push_back ("down"); }
        void onMouseUp (const juce::MouseEvent&) override { log.push_back ("up"); }
        Log& log;
    };

    Log log;
    auto component = std::make_unique<Logging> (log);
    component->mouseDownHook = [&] (auto&) { log.push_back ("down hook"); };
    component->mouseUpHook = [&] (auto&)
    {
        // Runs before onMouseUp and destroys the component, so that handler is never reached and
        // the log has no plain "up".
        component.reset();
        log.push_back ("up hook");
    };
    // Only the release is turned round; the press keeps the usual order, handler first and then
    // hook.
    component->setHookRunsFirst (BaseComponent::MouseAction::up, true);

    const Stage stage (*component, 50, 50);
    mouse::click (*component);
    EXPECT_EQ (log, (Log { "down", "down hook", "up hook" }));
}

TEST (BaseComponent, TheHookWinsOverTheShapeInTheHitTest)
{
    BaseComponent component;
    component.setSize (40, 40);
    EXPECT_TRUE (component.hitTest (1, 1));

    component.setShapeCircle (20.0f);
    // In a circle of radius 20 around (20, 20), the point (1, 1) is about 26.9 from the centre and
    // so outside.
    EXPECT_FALSE (component.hitTest (1, 1));
    EXPECT_TRUE (component.hitTest (20, 20));

    // A negative radius takes the shape away, and the whole rectangle counts again.
    component.setShapeCircle (-1.0f);
    EXPECT_TRUE (component.hitTest (1, 1));
    // From here the hook decides: x = 20 isn't above 30, so even the centre is a miss.
    component.hitTestHook = [] (float x, float) { return x > 30.0f; };
    EXPECT_FALSE (component.hitTest (20, 20));
}

TEST (Fades, AFadeTakesItsTimeAndEndsFullyOpaque)
{
    BaseComponent component;
    int ends = 0;
    const auto start = std::chrono::steady_clock::now();

    component.fadeVisibility (
        true, [&] { ++ends; }, 300.0f);
    // A second fade in the same direction is dropped: its callback must not run, and its shorter
    // time must not hurry the first.
    component.fadeVisibility (
        true, [] { FAIL(); }, 10.0f);
    // The component is visible from the start of the fade, but still fully transparent.
    EXPECT_TRUE (component.isVisible());
    EXPECT_EQ (component.getAlpha(), 0.0f);

    ASSERT_TRUE (pumpUntil ([&] { return ends == 1; }));
    // Two milliseconds short of the 300 asked for, to allow for rounding of the clock.
    EXPECT_GE (std::chrono::steady_clock::now() - start, 298ms);
    EXPECT_EQ (component.getAlpha(), 1.0f);
}

TEST (Fades, ARunningFadeTurnsRoundEitherWay)
{
    for (const bool endsShown : { true, false })
    {
        BaseComponent component;
        component.setVisible (endsShown);
        // Long enough that it can't finish before it is turned round, so its callback would be an
        // error.
        component.fadeVisibility (
            !endsShown, [] { FAIL(); }, 20000.0f);
        // Both limits are excluded, which makes sure that the fade is turned round midway.
        ASSERT_TRUE (pumpUntil ([&] { return component.getAlpha() > 0.0f && component.getAlpha() < 1.0f; }));

        bool ended = false;
        component.fadeVisibility (
            endsShown, [&] { ended = true; }, 100.0f);
        ASSERT_TRUE (pumpUntil ([&] { return ended; }));
        EXPECT_EQ (component.isVisible(), endsShown);
        EXPECT_EQ (component.getAlpha(), endsShown ? 1.0f : 0.0f);
    }
}

TEST (Fades, NoTimeLeftEndsAtOnceAndTheCallbackMayDestroyTheComponent)
{
    auto component = std::make_unique<BaseComponent>();
    component->setVisible (true);
    // With no time to take, the component is hidden when the call returns, without pumping.
    component->setVisibleFaded (false, 0.0f);
    EXPECT_FALSE (component->isVisible());

    component->fadeVisibility (
        true, [&] { component.reset(); }, 20.0f);
    EXPECT_TRUE (pumpUntil ([&] { return component == nullptr; }));
}

// The test holds one reference and a running animation holds more, so a count of 1 means that the
// ticker has let go.
TEST (AnimationThreads, RestartingARunningAnimationEndsAtItsNewCountAndLetsGo)
{
    const ProgLite::Ptr animation (new ProgLite);
    auto& ticker = AnimationTicker::instance();

    ticker.start (*animation, 5.0f, -1, 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return animation->progress > 2.5f; }));

    // Many restarts in a row, so that some fall at awkward moments of the running animation. The
    // last one counts to 2, which is where progress must stop.
    for (int i = 0; i < 1000; ++i)
        ticker.start (*animation, 10.0f, 2, 0.5f);

    ASSERT_TRUE (pumpUntil ([&] { return animation->getReferenceCount() == 1; }));
    EXPECT_EQ (animation->progress, 2.0f);

    ticker.start (*animation, 5.0f, -1, 1.0f);
    animation->stop();
    ASSERT_TRUE (pumpUntil ([&] { return animation->getReferenceCount() == 1; }));
    // Progress stood at 2 after the run before, so 0 shows that it was reset and that the stopped
    // run didn't advance it.
    EXPECT_EQ (animation->progress, 0.0f);
}

TEST (Mask, ItLeavesAFeatheredBandClear)
{
    Mask mask;
    mask.setSize (400, 10);
    mask.setClearRangeEnabled (true);
    // Without a range set, the middle is covered at the full strength of the mask.
    EXPECT_EQ (snapshot (mask).getPixelAt (200, 5).getAlpha(), 0x7f);

    mask.setClearRange (120.0f, 300.0f);
    const auto image = snapshot (mask);

    // The range is clear from 120 to 300. Alpha is 0 just inside it, about half some 22 outside
    // either edge, and full again 50 outside. The first pair gives the list its element type.
    for (const auto& [x, alpha] :
         { std::pair (70, 127), { 97, 63 }, { 125, 0 }, { 295, 0 }, { 322, 63 }, { 350, 127 } })
        EXPECT_NEAR (image.getPixelAt (x, 5).getAlpha(), alpha, 3) << x;
}

TEST (MainPanel, ItCoversTheDisplayUntilEscape)
{
    struct Doubled : MainPanel
    {
        Doubled() : MainPanel ("panel") { scaleFactor = 2.0f; }
    } panel;

    const Stage stage (panel, 100, 80);
    PaintCounter inside;
    inside.setBounds (panel.getLocalBounds());
    panel.addAndMakeVisible (inside);
    const auto home = panel.getBounds();
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    // A panel that isn't maximised leaves Escape to others.
    EXPECT_FALSE (panel.keyPressed (escape));

    ScreenPlaces places;
    const auto paintedBefore = inside.paintings;
    panel.setMaximised (true);
    EXPECT_TRUE (panel.isOnDesktop());
    // Nothing was pumped since the call, so the painting must have happened within setMaximised.
    EXPECT_GT (inside.paintings, paintedBefore) << "not painted as it was shown";
    const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    // At a scale of 2 the panel's own size is half the display's: 960 by 540 would cover 1920 by
    // 1080.
    EXPECT_EQ (panel.getLocalBounds() * 2, display);

    // Anywhere else first, it could stay there, as a dialog could.
    EXPECT_TRUE (pumpUntil ([&] { return !places.of (panel).empty(); }));
    EXPECT_THAT (places.of (panel), testing::Each (display));

    EXPECT_TRUE (panel.keyPressed (escape));
    // Escape puts the panel back into its old parent and at the bounds noted before it was
    // maximised.
    EXPECT_EQ (panel.getParentComponent(), &stage.panel);
    EXPECT_EQ (panel.getBounds(), home);
}
