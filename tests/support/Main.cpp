#include <gmock/gmock.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>

// Tests run on the message thread.
int main (int argc, char** argv)
{
    // JUCE would unload Xlib before the leak check, which could then not tell whose allocations those are.
    ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);

    testing::InitGoogleMock (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
