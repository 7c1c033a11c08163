/*
 * Connects a component's mouse events, enablement and fades to its style objects, handlers and
 * hooks. A mouse event first updates the attached style objects, if following is on, and then goes
 * through `dispatch`, which runs the virtual handler and the owner's hook in the chosen order.
 * Style objects are held in two sets of lists: those listened to, whose changes repaint the
 * component, and those that also take their mouse state from it. Attaching enters an object in
 * both, and detaching must undo both.
 */
#include "gui/components/BaseComponent.h"

#include "gui/animation/ComponentFade.h"
#include "gui/components/Callbacks.h"
#include "gui/layers/MouseStateITag.h"

#include <algorithm>
#include <array>
#include <vector>

namespace agui
{
namespace
{
template <typename Pointer>
void addOnce (std::vector<Pointer>& list, const Pointer& entry)
{
    if (std::find (list.begin(), list.end(), entry) == list.end())
        list.push_back (entry);
}

template <typename Pointer>
void startListening (BaseComponent& component, std::vector<Pointer>& listened, const Pointer& style)
{
    if (style == nullptr)
        return;

    addOnce (listened, style);
    style->addListener (&component);
    component.repaint();
}

// Takes the pointer by value, so that the object stays alive while the list gives up its
// reference.
template <typename Pointer>
void stopListening (BaseComponent& component, std::vector<Pointer>& listened, Pointer style)
{
    if (style == nullptr)
        return;

    style->removeListener (&component);
    std::erase (listened, style);
    component.repaint();
}

/** Walks a copy, because a change of state may detach an object or release its last other reference. */
template <typename Pointer, typename Function>
void forEachOf (std::vector<Pointer> followers, Function function)
{
    for (const auto& follower : followers)
        function (*follower);
}
} // namespace

// Per-component state that is kept out of the header. `fade` stays null until the first fade, and
// an empty `shapePath` means that no shape is set.
struct BaseComponent::Extras
{
    juce::Path shapePath;
    bool followMouseState = true;
    std::vector<ColorPtr> listenedColours;
    std::vector<miniwl::RefPtr<MouseStateColor>> mouseStateColours;
    std::vector<ITagPtr> listenedTags;
    std::vector<miniwl::RefPtr<MouseStateITag>> mouseStateTags;
    // Indexed by `MouseAction`. The size relies on `wheelMove` being the last enumerator; one
    // added after it would fall outside the array. All false at first, so handlers run before
    // hooks.
    std::array<bool, size_t (MouseAction::wheelMove) + 1> hookRunsFirst {};
    std::unique_ptr<ComponentFade> fade;
};

BaseComponent::BaseComponent (const juce::String& name) : juce::Component (name), extras (std::make_unique<Extras>()) {}

// Defined here because destroying the `unique_ptr` needs the complete `Extras`.
BaseComponent::~BaseComponent() = default;

void BaseComponent::setHookRunsFirst (MouseAction action, bool runsFirst)
{
    extras->hookRunsFirst[size_t (action)] = runsFirst;
}

void BaseComponent::listenToColor (const ColorPtr& colour)
{
    startListening (*this, extras->listenedColours, colour);
}

void BaseComponent::listenToITag (const ITagPtr& tag)
{
    startListening (*this, extras->listenedTags, tag);
}

void BaseComponent::stopListeningToColor (const ColorPtr& colour)
{
    stopListening (*this, extras->listenedColours, colour);
}

void BaseComponent::stopListeningToITag (const ITagPtr& tag)
{
    stopListening (*this, extras->listenedTags, tag);
}

void BaseComponent::attachStyleColor (const ColorPtr& colour)
{
    if (const auto follower = asMouseStateColor (colour))
    {
        addOnce (extras->mouseStateColours, follower);
        listenToColor (colour);
        // Brings the object up to date at once, even with following switched off: attached under a
        // resting pointer, it starts as over without waiting for a mouse event.
        applyStateTo (*follower);
    }
}

void BaseComponent::attachStyleITag (const ITagPtr& tag)
{
    if (const auto follower = asMouseStateITag (tag))
    {
        addOnce (extras->mouseStateTags, follower);
        listenToITag (tag);
        applyStateTo (*follower);
    }
}

void BaseComponent::detachStyleColor (const ColorPtr& colour)
{
    if (const auto follower = asMouseStateColor (colour))
    {
        // After this the component no longer drives the object, so it must not be left looking
        // hovered or pressed, for instance when it is used again elsewhere.
        follower->setNormal (true);
        std::erase (extras->mouseStateColours, follower);
        stopListeningToColor (colour);
    }
}

void BaseComponent::detachStyleITag (const ITagPtr& tag)
{
    if (const auto follower = asMouseStateITag (tag))
    {
        follower->setNormal (true);
        std::erase (extras->mouseStateTags, follower);
        stopListeningToITag (tag);
    }
}

void BaseComponent::replaceStyle (ColorPtr& slot, ColorPtr colour)
{
    if (slot == colour)
        return;

    // The slot already holds the new object while the old one is detached. The exchanged temporary
    // keeps the old one alive until the call is over.
    detachStyleColor (std::exchange (slot, std::move (colour)));
    attachStyleColor (slot);
    // Needed for objects without a mouse state: attaching and detaching skip them, and so would
    // not repaint.
    repaint();
}

void BaseComponent::replaceStyle (ITagPtr& slot, ITagPtr tag)
{
    if (slot == tag)
        return;

    detachStyleITag (std::exchange (slot, std::move (tag)));
    attachStyleITag (slot);
    repaint();
}

void BaseComponent::setFollowMouseState (bool follow)
{
    // Mouse events that came while following was off have been missed, so switching it on reads
    // the present state. Switching it off leaves the objects as they are.
    if (std::exchange (extras->followMouseState, follow) != follow && follow)
    {
        refreshColorStates();
        refreshITagStates();
    }
}

void BaseComponent::refreshColorStates()
{
    forEachOf (extras->mouseStateColours, [this] (auto& colour) { applyStateTo (colour); });
}

void BaseComponent::refreshITagStates()
{
    forEachOf (extras->mouseStateTags, [this] (auto& tag) { applyStateTo (tag); });
}

void BaseComponent::enablementChanged()
{
    refreshColorStates();
    refreshITagStates();
}

// Asks the component for its state instead of relying on an event. The order of the tests matters:
// a disabled component counts as disabled even under a pressed mouse, and pressed wins over
// hovered. The `true` arguments include the children.
void BaseComponent::applyStateTo (MouseStateFollower& follower) const
{
    if (!isEnabled())
        follower.setDisabled (true);
    else if (isMouseButtonDown (true))
        follower.setDown (true);
    else if (isMouseOver (true) || isMouseOverOrDragging (true))
        follower.setOver (true);
    else
        follower.setNormal (true);
}

void BaseComponent::followMouse (MouseState state)
{
    if (!extras->followMouseState)
        return;

    const auto follow = [state] (MouseStateFollower& follower) { follower.follow (state, false); };
    forEachOf (extras->mouseStateColours, follow);
    forEachOf (extras->mouseStateTags, follow);
}

// Runs the handler and the hook for one event. Either may delete the component, which also owns
// the hooks, so the second runs under `runWhileAlive`. For example, after `setHookRunsFirst
// (MouseAction::down, true)`, a `mouseDownHook` that closes the panel keeps `onMouseDown` from
// running on a deleted object.
template <typename... Arguments>
void BaseComponent::dispatch (MouseAction action, void (BaseComponent::*handler) (const Arguments&...),
                              const std::function<void (const Arguments&...)>& hook, const Arguments&... arguments)
{
    const auto runHandler = [&] { (this->*handler) (arguments...); };
    const auto runHook = [&] { callIfSet (hook, arguments...); };

    if (extras->hookRunsFirst[size_t (action)])
        runWhileAlive (*this, runHook, runHandler);
    else
        runWhileAlive (*this, runHandler, runHook);
}

void BaseComponent::mouseMove (const juce::MouseEvent& event)
{
    // As in the other mouse methods, the state changes before the dispatch, so handlers and hooks
    // find the style objects up to date, and nothing here touches the component after they may
    // have deleted it.
    followMouse (MouseState::over);
    dispatch (MouseAction::move, &BaseComponent::onMouseMove, mouseMoveHook, event);
}

void BaseComponent::mouseEnter (const juce::MouseEvent& event)
{
    followMouse (MouseState::over);
    dispatch (MouseAction::enter, &BaseComponent::onMouseEnter, mouseEnterHook, event);
}

void BaseComponent::mouseExit (const juce::MouseEvent& event)
{
    followMouse (MouseState::normal);
    dispatch (MouseAction::exit, &BaseComponent::onMouseExit, mouseExitHook, event);
}

void BaseComponent::mouseDown (const juce::MouseEvent& event)
{
    followMouse (MouseState::down);
    dispatch (MouseAction::down, &BaseComponent::onMouseDown, mouseDownHook, event);
}

void BaseComponent::mouseDrag (const juce::MouseEvent& event)
{
    // A drag leaves the state alone, so the pressed look lasts until the button is released.
    dispatch (MouseAction::drag, &BaseComponent::onMouseDrag, mouseDragHook, event);
}

void BaseComponent::refreshStatesAfterMouseUp()
{
    // A drag may end outside the component, so the pointer's position has to be asked for here.
    followMouse (isMouseOver (true) ? MouseState::over : MouseState::normal);
}

void BaseComponent::mouseUp (const juce::MouseEvent& event)
{
    refreshStatesAfterMouseUp();
    dispatch (MouseAction::up, &BaseComponent::onMouseUp, mouseUpHook, event);
}

void BaseComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    dispatch (MouseAction::doubleClick, &BaseComponent::onMouseDoubleClick, mouseDoubleClickHook, event);
}

void BaseComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    dispatch (MouseAction::wheelMove, &BaseComponent::onMouseWheelMove, mouseWheelMoveHook, event, wheel);
}

void BaseComponent::onMouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The qualified call matters: an unqualified one would enter the override above and dispatch
    // the event again without end. A subclass that handles the wheel without calling this keeps it
    // from the parent.
    juce::Component::mouseWheelMove (event, wheel);
}

void BaseComponent::setShapePath (const juce::Path& path)
{
    extras->shapePath = path;
}

void BaseComponent::setShapeCircle (float radius)
{
    // A radius of 25 gives a diameter of 50; -1 in a component 40 wide gives 80. The path is
    // computed once and does not follow later resizing, so call this again after a change of size.
    const auto diameter = 2.0f * (radius == -1.0f ? float (getWidth()) : radius);
    extras->shapePath.clear();
    extras->shapePath.addEllipse (getLocalBounds().toFloat().withSizeKeepingCentre (diameter, diameter));
}

void BaseComponent::setShapeRect (juce::Rectangle<int> area)
{
    extras->shapePath.clear();
    extras->shapePath.addRectangle (area);
}

juce::Path BaseComponent::getShapePath() const
{
    return extras->shapePath;
}

// The hook comes first, then the shape, then the plain rectangle.
bool BaseComponent::hitTestF (float x, float y)
{
    if (hitTestHook)
        return hitTestHook (x, y);

    // Calls the base version by name, because this class's own `hitTest` leads back here. It is
    // also the only branch that respects `setInterceptsMouseClicks`, which the base test reads.
    if (extras->shapePath.isEmpty())
        return juce::Component::hitTest (int (x), int (y));

    return extras->shapePath.contains (x, y, 1.0f);
}

void BaseComponent::fadeVisibility (bool show, std::function<void()> onEnd, float durationMs)
{
    // One fade object is kept for the component's life, so a new request reaches the fade that is
    // still running and can turn it round.
    if (extras->fade == nullptr)
        extras->fade = std::make_unique<ComponentFade> (*this);

    extras->fade->start (show, durationMs,
                         [this, onEnd = std::move (onEnd)]
                         {
                             // `fadeFinished` may delete the component, and the fade with it;
                             // `onEnd` is then skipped.
                             runWhileAlive (
                                 *this, [this] { fadeFinished(); }, [&] { callIfSet (onEnd); });
                         });
}
} // namespace agui
