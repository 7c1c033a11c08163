#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace test
{
/** The places that the X server gives the windows on the screen while one lives, as any other program on the display
    sees them, in screen pixels: each move or resize of a window while it lies on the screen itself, and once the
    window manager has put it in a frame of its own, the places where that frame is shown. A window without a title bar
    or a border of the manager's fills its frame, so the frame's place is the window's.
*/
class ScreenPlaces
{
public:
    ScreenPlaces();
    ~ScreenPlaces();
    ScreenPlaces (const ScreenPlaces&) = delete;
    ScreenPlaces& operator= (const ScreenPlaces&) = delete;

    /** Every place that the window of a component on the desktop has had so far, oldest first. */
    std::vector<juce::Rectangle<int>> of (const juce::Component& window);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
} // namespace test
