#include <dlfcn.h>
#include <gmock/gmock.h>
#include <juce_events/juce_events.h>
#include <link.h>

namespace
{
/** Closing the display unloads Mesa's driver, after which what its globals held would be reported as leaked. */
void keepGraphicsDriverLoaded()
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
} // namespace

#include <dlfcn.h>

// Tests run on the message thread.
int main (int argc, char** argv)
{
    // JUCE would unload Xlib before the leak check, which could then not tell whose allocations those are.
    ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);

    testing::InitGoogleMock (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    keepGraphicsDriverLoaded();
    return result;
}
