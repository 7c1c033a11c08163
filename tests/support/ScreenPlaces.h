#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace test
{
/** The places that the X server gives the windows on the screen while one lives, as any other program on the display
    sees them: each move or resize of a window that lies on the screen itself, in screen pixels. A window that the
    window manager has put in a frame of its own moves with the frame and is not seen again.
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
