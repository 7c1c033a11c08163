#pragma once

#include "gui/style/Color.h"
#include "gui/style/ITag.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace agui
{
/** The base of nearly every widget and panel. Message thread only. It adds to `juce::Component`:

    - mouse hooks, which an owner sets without subclassing; subclasses override the `onMouse...` handlers instead;
    - style objects, whose changes repaint the component and whose mouse state it drives;
    - a shape that replaces the rectangular hit test;
    - fading in and out.
*/
class BaseComponent : public juce::Component, public virtual RepaintCallback::Listener
{
public:
    explicit BaseComponent (const juce::String& name = {});
    ~BaseComponent() override;

    using MouseHook = std::function<void (const juce::MouseEvent&)>;

    MouseHook mouseMoveHook, mouseEnterHook, mouseExitHook, mouseDownHook, mouseDragHook, mouseUpHook,
        mouseDoubleClickHook;
    std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> mouseWheelMoveHook;

    /** Decides the hit test when set, whatever the shape. */
    std::function<bool (float x, float y)> hitTestHook;

    enum class MouseAction
    {
        move,
        enter,
        exit,
        down,
        drag,
        up,
        doubleClick,
        wheelMove
    };

    /** A hook runs after the component's own handler unless this says otherwise. */
    void setHookRunsFirst (MouseAction action, bool runsFirst);

    /** A style object that is listened to is kept alive, and repaints the whole component when it changes. */
    void listenToColor (const ColorPtr& colour);
    void listenToITag (const ITagPtr& tag);
    void stopListeningToColor (const ColorPtr& colour);
    void stopListeningToITag (const ITagPtr& tag);

    /** An attached object is listened to and follows the mouse. Objects without a mouse state are ignored. */
    void attachStyleColor (const ColorPtr& colour);
    void attachStyleITag (const ITagPtr& tag);
    void detachStyleColor (const ColorPtr& colour);
    void detachStyleITag (const ITagPtr& tag);

    /** On by default. Attached objects follow the enablement either way. */
    void setFollowMouseState (bool follow);

    /** An empty path is the whole rectangle. */
    void setShapePath (const juce::Path& path);

    /** Centred in the current bounds. A radius of -1 stands for the component's width. */
    void setShapeCircle (float radius);
    void setShapeRect (juce::Rectangle<int> area);
    juce::Path getShapePath() const;

    /** Fades in or out, turning a running fade round. A request that changes nothing is dropped with its callback. */
    void fadeVisibility (bool show, std::function<void()> onEnd, float durationMs);
    void setVisibleFaded (bool show, float durationMs) { fadeVisibility (show, {}, durationMs); }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool hitTest (int x, int y) override { return hitTestInt (x, y); }
    void enablementChanged() override;
    void repaintRequested (RepaintCallback&) override { repaint(); }

    virtual bool hitTestF (float x, float y);
    virtual bool hitTestInt (int x, int y) { return hitTestF (float (x), float (y)); }

protected:
    virtual void onMouseMove (const juce::MouseEvent&) {}
    virtual void onMouseEnter (const juce::MouseEvent&) {}
    virtual void onMouseExit (const juce::MouseEvent&) {}
    virtual void onMouseDown (const juce::MouseEvent&) {}
    virtual void onMouseDrag (const juce::MouseEvent&) {}
    virtual void onMouseUp (const juce::MouseEvent&) {}
    virtual void onMouseDoubleClick (const juce::MouseEvent&) {}

    /** Passes the wheel on to the parent. */
    virtual void onMouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);

    /** A fade ran to its end. Called before the fade's own callback. */
    virtual void fadeFinished() {}

    /** Puts a new style object into `slot`: detaches the old one, attaches the new one and repaints. */
    void replaceStyle (ColorPtr& slot, ColorPtr colour);
    void replaceStyle (ITagPtr& slot, ITagPtr tag);

    /** Force the attached objects into the state that the component is in. */
    void refreshColorStates();
    void refreshITagStates();

private:
    struct Extras;

    template <typename... Arguments>
    void dispatch (MouseAction action, void (BaseComponent::*handler) (const Arguments&...),
                   const std::function<void (const Arguments&...)>& hook, const Arguments&... arguments);

    void followMouse (MouseState state);

    /** Over while the mouse is over this or a child, else normal. */
    void refreshStatesAfterMouseUp();
    void applyStateTo (MouseStateFollower& follower) const;

    std::unique_ptr<Extras> extras;
};
} // namespace agui
