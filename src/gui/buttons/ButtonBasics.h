#pragma once

#include "gui/layers/MouseStateITag.h"

#include <juce_gui_basics/juce_gui_basics.h>

// What the two families of buttons have in common.
namespace agui
{
inline constexpr float defaultButtonCornerSize = 4.0f;
inline constexpr juce::uint32 defaultButtonOutline = 0xff090909;

/** The toolkit's four stretched button backgrounds. */
miniwl::RefPtr<MouseStateITag> makeButtonImages();

/** Whether the mouse can get at a component: it is visible and not behind a modal one. */
inline bool isReachable (const juce::Component& component)
{
    return component.isVisible() && !component.isCurrentlyBlockedByAnotherModalComponent();
}

/** The state of an enabled button. One that `holdsPress` stays down when the pointer is dragged off it. */
constexpr MouseState buttonStateFor (bool over, bool down, bool holdsPress) noexcept
{
    if (down && (over || holdsPress))
        return MouseState::down;

    return over ? MouseState::over : MouseState::normal;
}
} // namespace agui
