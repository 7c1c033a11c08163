/*
 * Reads and changes what a window manager knows about windows, over an Xlib connection that the
 * caller supplies. What the window manager publishes is read through one property reader, which
 * gives an empty list when there is nothing usable, so callers check sizes before they index.
 * Changes go out as window properties or, for full screen, as a message to the root window. Each
 * function that changes something ends with a flush and does not wait for the window manager to
 * act.
 */
#include "platform/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <vector>

namespace platform
{
namespace
{
// The window manager hints that Motif defined, which window managers still read: which of their functions a window
// allows, and which decorations it wants.
enum MotifHint : unsigned long
{
    functionsGiven = 1,
    move = 4,
    minimise = 8,
    close = 32,
};

constexpr int motifHintCount = 5, functionsField = 1;

/** The 32-bit numbers of a window's property, which Xlib hands over as longs. */
std::vector<unsigned long> numbersOf (Display* display, ::Window window, const char* name, Atom type)
{
    // Counted in 32-bit units, so a longer property is cut here: 1024 numbers hold the work areas
    // of 256 desktops.
    constexpr long mostNumbers = 1024;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> numbers;

    if (XGetWindowProperty (display, window, XInternAtom (display, name, False), 0, mostNumbers, False, type,
                            &actualType, &format, &count, &left, &data)
            == Success
        && data != nullptr)
    {
        // A property that is absent or of another type comes back with a count of zero, so the
        // list stays empty.
        if (format == 32)
            numbers.assign (reinterpret_cast<const unsigned long*> (data),
                            reinterpret_cast<const unsigned long*> (data) + count);

        XFree (data);
    }

    return numbers;
}

bool hasState (Display* display, ::Window window, Atom state)
{
    const auto states = numbersOf (display, window, "_NET_WM_STATE", XA_ATOM);
    return std::find (states.begin(), states.end(), state) != states.end();
}
} // namespace

ScreenArea workArea (void* connection)
{
    auto* display = static_cast<Display*> (connection);

    if (display == nullptr)
        return {};

    // Four numbers for each desktop.
    constexpr std::size_t numbersPerArea = 4;
    const auto root = DefaultRootWindow (display);
    const auto areas = numbersOf (display, root, "_NET_WORKAREA", XA_CARDINAL);
    const auto desktop = numbersOf (display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    // With no current desktop given, the first is taken. Desktop 2 starts at number 8, so the list
    // must hold at least 12.
    const auto first = (desktop.empty() ? 0 : desktop.front()) * numbersPerArea;

    if (first + numbersPerArea > areas.size())
        return {};

    return { int (areas[first]), int (areas[first + 1]), int (areas[first + 2]), int (areas[first + 3]) };
}

void forbidResizing (void* connection, unsigned long window)
{
    auto* display = static_cast<Display*> (connection);

    if (display == nullptr || window == 0)
        return;

    const auto property = XInternAtom (display, "_MOTIF_WM_HINTS", False);
    std::array<unsigned long, motifHintCount> hints {};

    // What the window asked for already (its decorations) is kept.
    const auto given = numbersOf (display, window, "_MOTIF_WM_HINTS", property);
    // A shorter property leaves the remaining fields zero, and a longer one is cut to five.
    std::copy_n (given.begin(), std::min (given.size(), hints.size()), hints.begin());

    hints[0] |= functionsGiven;
    // Replaces any earlier choice of functions: 4 | 8 | 32 = 44, which lacks the bits for resizing
    // (2) and maximising (16).
    hints[functionsField] = move | minimise | close;
    // Format 32 makes Xlib read an array of longs, even where a long has 64 bits, and the count is
    // in elements, not bytes.
    XChangeProperty (display, window, property, property, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (hints.data()), motifHintCount);
    XFlush (display);
}

void keepAbove (void* connection, unsigned long dialog, unsigned long owner)
{
    auto* display = static_cast<Display*> (connection);

    if (display == nullptr || dialog == 0 || owner == 0 || dialog == owner)
        return;

    XSetTransientForHint (display, dialog, owner);
    XFlush (display);
}

bool leaveFullScreen (void* connection, unsigned long window)
{
    auto* display = static_cast<Display*> (connection);

    if (display == nullptr || window == 0)
        return false;

    const auto fullScreen = XInternAtom (display, "_NET_WM_STATE_FULLSCREEN", False);
    if (!hasState (display, window, fullScreen))
        return false;

    // The request that the desktop's own controls send, as from the application.
    enum Field
    {
        action,
        firstState,
        secondState,
        source
    };
    constexpr long remove = 0, fromApplication = 1;

    XEvent request {};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom (display, "_NET_WM_STATE", False);
    request.xclient.format = 32;
    request.xclient.data.l[action] = remove;
    request.xclient.data.l[firstState] = static_cast<long> (fullScreen);
    request.xclient.data.l[secondState] = 0;
    request.xclient.data.l[source] = fromApplication;
    // Window managers listen on the root window with these masks; the event's own window field
    // says which window is meant.
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                &request);
    XFlush (display);
    // Tells that the request was sent; the window may still be in full screen at this point.
    return true;
}
} // namespace platform
