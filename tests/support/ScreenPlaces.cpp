#include "support/ScreenPlaces.h"

#include <map>
#include <optional>

// Last, because of their macros.
#include <X11/Xlib.h>

namespace test
{
struct ScreenPlaces::Connection
{
    using Place = juce::Rectangle<int>;

    /** A frame of the window manager's, which it builds, moves and sizes out of sight before it shows it. */
    struct Frame
    {
        ::Window window;
        std::optional<Place> place;
        bool shown = false;
    };

    std::unique_ptr<Display, decltype (&XCloseDisplay)> display { XOpenDisplay (nullptr), XCloseDisplay };
    std::map<::Window, std::vector<Place>> places;
    std::map<::Window, Frame> frames;

    void take (const XEvent& event)
    {
        if (event.type == ReparentNotify)
            reparented (event.xreparent);
        else if (const auto frame = frames.find (windowOf (event)); frame != frames.end())
            ofFrame (frame->second, event);
        else if (event.type == ConfigureNotify)
            places[event.xconfigure.window].push_back (placeOf (event.xconfigure));
    }

    /** The window that an event tells of, where the event's own window is the one it is reported to, the screen. */
    static ::Window windowOf (const XEvent& event)
    {
        switch (event.type)
        {
            case ConfigureNotify: return event.xconfigure.window;
            case MapNotify: return event.xmap.window;
            case UnmapNotify: return event.xunmap.window;
            default: return None;
        }
    }

    void reparented (const XReparentEvent& moved)
    {
        std::erase_if (frames, [&] (const auto& frame) { return frame.second.window == moved.window; });

        if (moved.parent != DefaultRootWindow (display.get()))
            frames[moved.parent] = { moved.window, {}, false };
    }

    void ofFrame (Frame& frame, const XEvent& event)
    {
        if (event.type == ConfigureNotify)
            frame.place = placeOf (event.xconfigure);
        else if (event.type == MapNotify)
            frame.shown = true;
        else if (event.type == UnmapNotify)
            frame.shown = false;
        else
            return;

        if (frame.shown && frame.place)
            places[frame.window].push_back (*frame.place);
    }

    static Place placeOf (const XConfigureEvent& moved) { return { moved.x, moved.y, moved.width, moved.height }; }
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
        connection->take (event);
    }

    return connection->places[reinterpret_cast<::Window> (peer->getNativeHandle())];
}
} // namespace test
