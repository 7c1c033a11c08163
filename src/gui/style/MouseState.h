#pragma once

namespace agui
{
class RepaintCallback;

enum class MouseState
{
    normal = 0,
    over = 1,
    down = 2,
    disabled = 3
};

/** The mouse state of a colour or a layer. Every change runs `mouseStateChanged` and then notifies.

    Mouse events use the setters without force, and changes of enablement use them with force. Once the object is
    held, only forced setters and `setMouseState` move it; being forced out of the disabled state does not release it.
*/
class MouseStateFollower
{
public:
    void setNormal (bool force) { follow (MouseState::normal, force); }
    void setOver (bool force) { follow (MouseState::over, force); }
    void setDown (bool force) { follow (MouseState::down, force); }
    void setDisabled (bool hold);

    /** Moves to the state unless the object is held and the move is not forced. */
    void follow (MouseState newState, bool force);

    /** Moves to the state, held or not. */
    void setMouseState (MouseState newState);

    MouseState getMouseState() const noexcept { return state; }
    bool isDisabledState() const noexcept { return state == MouseState::disabled; }

protected:
    explicit MouseStateFollower (RepaintCallback& styleObject) noexcept : subject (styleObject) {}
    virtual ~MouseStateFollower() = default;

    virtual void mouseStateChanged() {}

    /** Hands this object's state to a part of it, if that part exists and follows the mouse. */
    void passMouseStateTo (RepaintCallback* part) const;

private:
    RepaintCallback& subject;
    MouseState state = MouseState::normal;
    bool held = false;
};
} // namespace agui
