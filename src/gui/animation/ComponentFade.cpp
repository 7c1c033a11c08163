/*
 * Fades a component in or out by mapping an animation's progress to its alpha. start() drops
 * redundant requests, notes the direction and the callback, and sets the ticker and the timer
 * going. At progress 1, showProgress() stops both, settles the visibility and runs the callback.
 */
#include "gui/animation/ComponentFade.h"

#include "gui/components/Callbacks.h"

namespace agui
{
// While a fade runs, its direction counts and not the visibility, since a component that is fading
// out is still visible.
bool ComponentFade::isRedundant (bool show) const
{
    if (!timer.isTimerRunning())
        return component.isVisible() == show;

    return showing == show || (!show && !component.isVisible());
}

void ComponentFade::start (bool show, float durationMs, std::function<void()> onEnd)
{
    if (isRedundant (show))
        return;

    showing = show;
    endCallback = std::move (onEnd);
    startProgress = 0.0f;

    // The alpha must not jump on a turn: at alpha 0.25 a show starts from progress 0.25 and a hide
    // from 0.75, and showProgress() maps both back to 0.25.
    if (timer.isTimerRunning())
    {
        const auto alpha = component.getAlpha();
        startProgress = show ? alpha : 1.0f - alpha;
        durationMs -= alpha * durationMs;
    }
    else if (show)
    {
        component.setAlpha (0.0f);
    }

    // This comes after the alpha is set, so that a fade-in doesn't begin with the component fully
    // opaque.
    component.setVisible (true);

    if (durationMs > 0.0f)
    {
        AnimationTicker::instance().start (*animation, durationMs, 1, startProgress);
        timer.start();
    }
    else
    {
        showProgress (1.0f);
    }
}

void ComponentFade::showProgress (float progress)
{
    component.setAlpha (showing ? progress : 1.0f - progress);

    if (progress < 1.0f)
        return;

    // Stopping comes first, so that a callback which starts another fade finds this one ended.
    timer.stop();
    animation->stop();
    // If something else hid the component during a fade-in, it stays hidden.
    runWhileAlive (
        component, [this] { component.setVisible (showing && component.isVisible()); },
        [this] { callIfSet (endCallback); });
}
} // namespace agui
