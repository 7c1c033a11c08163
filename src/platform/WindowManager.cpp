#include "platform/WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cstring>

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
} // namespace

void forbidResizing (void* connection, unsigned long window)
{
    auto* display = static_cast<Display*> (connection);

    if (display == nullptr || window == 0)
        return;

    const auto property = XInternAtom (display, "_MOTIF_WM_HINTS", False);
    std::array<unsigned long, motifHintCount> hints {};

    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;

    // What the window asked for already (its decorations) is kept.
    if (XGetWindowProperty (display, window, property, 0, motifHintCount, False, property, &type, &format, &count,
                            &left, &data)
            == Success
        && data != nullptr)
    {
        if (format == 32)
            std::memcpy (hints.data(), data, std::min<unsigned long> (count, motifHintCount) * sizeof (unsigned long));

        XFree (data);
    }

    hints[0] |= functionsGiven;
    hints[functionsField] = move | minimise | close;
    XChangeProperty (display, window, property, property, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (hints.data()), motifHintCount);
    XFlush (display);
}
} // namespace platform
