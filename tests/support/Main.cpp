#include <gmock/gmock.h>
#include <juce_events/juce_events.h>

// Tests run on the message thread.
int main (int argc, char** argv)
{
    testing::InitGoogleMock (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
