#pragma once

#include "gui/animation/AnimationTicker.h"
#include "gui/components/TimerFun.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace agui
{
/** Shows or hides a component by fading its alpha. The alpha follows the clock even when ticks come late. */
class ComponentFade
{
public:
    explicit ComponentFade (juce::Component& fadedComponent) : component (fadedComponent) {}

    /** Starts a fade or turns the running one round. `onEnd` runs only if this very fade reaches its end. */
    void start (bool show, float durationMs, std::function<void()> onEnd);

private:
    static constexpr int frameMs = 16;

    bool isRedundant (bool show) const;
    void showProgress (float progress);

    juce::Component& component;
    ProgLite::Ptr animation { new ProgLite };
    std::function<void()> endCallback;
    TimerFun timer { frameMs,
                     [this] (TimerFun&) { showProgress (std::max (startProgress, animation->progress.load())); } };
    bool showing = false;
    float startProgress = 0.0f;
};
} // namespace agui
