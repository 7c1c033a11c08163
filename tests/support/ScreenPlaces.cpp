#include "support/ScreenPlaces.h"

#include <map>

// Last, because of their macros.
#include <X11/Xlib.h>

namespace test
{
struct ScreenPlaces::Connection
{
    std::unique_ptr<Display, decltype (&XCloseDisplay)> display { XOpenDisplay (nullptr), XCloseDisplay };
    std::map<::Window, std::vector<juce::Rectangle<int>>> places;
};

ScreenPlaces::ScreenPlaces() : connection (std::make_unique<Connection>())
{
    if (auto* display = connection->display.get())
    {
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
        XSync (display, False);
    }
}

ScreenPlaces::~ScreenPlaces() = default;

std::vector<juce::Rectangle<int>> ScreenPlaces::of (const juce::Component& window)
{
    auto* display = connection->display.get();
    const auto* peer = window.getPeer();

    if (display == nullptr || peer == nullptr)
        return {};

    // Once the server has answered, every event of what it did before is here.
    XSync (display, False);

    while (XPending (display) > 0)
    {
        XEvent event {};
        XNextEvent (display, &event);

        if (const auto& moved = event.xconfigure; event.type == ConfigureNotify)
            connection->places[moved.window].emplace_back (moved.x, moved.y, moved.width, moved.height);
    }

    return connection->places[reinterpret_cast<::Window> (peer->getNativeHandle())];
}
} // namespace test
