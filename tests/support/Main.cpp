#include <X11/Xlib.h>
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <juce_events/juce_events.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
/** Pins every Mesa driver that is loaded now, so that what its globals hold is still seen as the driver's. */
void pinLoadedGraphicsDrivers()
{
    juce::StringArray libraries;
    const auto addName = [] (dl_phdr_info* library, size_t, void* names)
    {
        static_cast<juce::StringArray*> (names)->add (juce::String::fromUTF8 (library->dlpi_name));
        return 0;
    };
    dl_iterate_phdr (addName, &libraries);

    for (const auto& library : libraries)
        if (library.endsWith ("_dri.so") || library.contains ("libgallium"))
            dlopen (library.toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

/** Closing the last display unloads Mesa's driver, and a plug-in module closes its own display whenever a host
    unloads it. The leak check would then report what the driver's globals held as allocations of nobody. So the
    driver is loaded before the first test and stays. */
void keepGraphicsDriverLoaded()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || std::strcmp (name, "none") == 0)
        return;

    auto* const gl = dlopen ("libGL.so.1", RTLD_LAZY | RTLD_NODELETE);
    auto* const display = XOpenDisplay (nullptr);
    if (gl != nullptr && display != nullptr)
    {
        // Asking for the configurations is what makes Mesa load its driver.
        using ChooseConfigs = void** (*) (Display*, int, const int*, int*);
        if (auto* const chooseConfigs = reinterpret_cast<ChooseConfigs> (dlsym (gl, "glXChooseFBConfig")))
        {
            const int noAttributes[] = { 0 };
            int count = 0;
            if (auto* const configs = chooseConfigs (display, DefaultScreen (display), noAttributes, &count))
                XFree (configs);
        }
        pinLoadedGraphicsDrivers();
    }
    if (display != nullptr)
        XCloseDisplay (display);
}

/** A request that loses a race with the window manager, such as restacking a window it has just reparented, is
    answered with an X error. Xlib's default handler ends the process for it, where a host's or JUCE's own handler
    goes on, so the tests go on too and the error is written out. */
int reportError (Display* display, XErrorEvent* event)
{
    char text[128] = {};
    XGetErrorText (display, event->error_code, text, sizeof (text));
    std::fprintf (stderr, "X error ignored: %s (request %d)\n", text, static_cast<int> (event->request_code));
    return 0;
}
} // namespace

// Tests run on the message thread.
int main (int argc, char** argv)
{
    // JUCE would unload Xlib before the leak check, which could then not tell whose allocations those are.
    ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);
    XSetErrorHandler (reportError);
    keepGraphicsDriverLoaded();

    testing::InitGoogleMock (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    pinLoadedGraphicsDrivers();
    return result;
}
