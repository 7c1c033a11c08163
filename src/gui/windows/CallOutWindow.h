#pragma once

#include "core/memory/WeakMaster.h"
#include "gui/components/BaseComponent.h"
#include "gui/components/TimerFun.h"

namespace agui
{
/** Shows someone else's component modally, without a frame, until a click elsewhere or Escape.

    Once launched it belongs to JUCE's modal component manager, which deletes it some time after it has closed. The
    content is not owned, and has no parent again by then. The call-out also closes if its content is destroyed.
*/
class CallOutWindow : public BaseComponent,
                      public juce::ModalComponentManager::Callback,
                      public miniwl::WeakMaster<CallOutWindow>
{
public:
    /** Post this with `postCommandMessage`, or call `dismissAsync`, to close the call-out. */
    static constexpr int dismissCommand = 0x4f83a04b;

    /** `topLeft` is in the parent; without a parent it is on the screen, at the scale of `scaleSource` (or 1). */
    CallOutWindow (juce::Component& contentToShow, juce::Point<int> topLeft, juce::Component* parent,
                   const juce::Component* scaleSource);

    /** Creates and launches a call-out. The result reads null once it is gone. */
    static WeakPtr launchWeak (juce::Component& content, juce::Point<int> topLeft, juce::Component* parent,
                               const juce::Component* scaleSource, bool deferredDismiss);

    /** With this, the closing click does not reach what it hits, and clicks in the first 200 ms are ignored. */
    void setDeferredDismiss (bool deferred) noexcept { dismissIsDeferred = deferred; }

    /** The call-out must have been created with `new`. */
    void launch();
    void dismissAsync() { postCommandMessage (dismissCommand); }

    float getDesktopScaleFactor() const override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override { fitToContent(); }
    void childrenChanged() override;
    void handleCommandMessage (int commandId) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void inputAttemptWhenModal() override;
    void modalStateFinished (int) override {}

private:
    static constexpr int foregroundCheckMs = 200, bringToFrontMs = 100;
    static constexpr juce::uint32 deferredDismissMs = 200;

    void fitToContent();
    void dismiss();

    SafePointer<juce::Component> content;
    const float scaleFactor;
    const juce::Point<int> position;
    const juce::uint32 creationTimeMs = juce::Time::getMillisecondCounter();
    bool dismissIsDeferred = false;
    TimerFun foregroundCheck { foregroundCheckMs }, bringToFront { bringToFrontMs };
};
} // namespace agui
