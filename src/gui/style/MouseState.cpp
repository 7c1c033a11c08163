/*
 * Keeps the hold apart from the state itself: a hold stops unforced moves, while a part handed a
 * state through `passMouseStateTo` takes it even when held.
 */
#include "gui/style/MouseState.h"

#include "gui/style/RepaintCallback.h"

namespace agui
{
void MouseStateFollower::setDisabled (bool hold)
{
    held = hold;
    setMouseState (MouseState::disabled);
}

void MouseStateFollower::follow (MouseState newState, bool force)
{
    if (force || !held)
        setMouseState (newState);
}

void MouseStateFollower::setMouseState (MouseState newState)
{
    if (state == newState)
        return;

    // Stored first, so that the hook and the listeners already read the new state.
    state = newState;
    mouseStateChanged();
    subject.notify();
}

void MouseStateFollower::passMouseStateTo (RepaintCallback* part) const
{
    if (auto* follower = dynamic_cast<MouseStateFollower*> (part))
        follower->setMouseState (state);
}
} // namespace agui
