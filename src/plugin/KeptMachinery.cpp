#include "plugin/KeptMachinery.h"

#include <juce_core/system/juce_TargetPlatform.h>

// The message thread opens JUCE's connection to the display, whose class comes only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <cstddef>

namespace
{
// Half a million instances and requests before a host could bring JUCE's count to zero.
constexpr std::size_t heldCounts = std::size_t { 1 } << 20;

/** JUCE's message machinery, made at once and deleted at the end unless others still use it. */
class Machinery
{
public:
    Machinery() { juce::initialiseJuce_GUI(); }

    ~Machinery()
    {
        if (deleteAtEnd && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::shutdownJuce_GUI();
    }

    bool deleteAtEnd = true;
};

} // namespace

/** Its parts end in the reverse order. */
class KeptMachinery::Parts
{
public:
    // An instance that a host failed to end still needs the machinery.
    ~Parts() { machinery.deleteAtEnd = messageThread.getReferenceCount() == 1; }

private:
    Machinery machinery;
    const std::unique_ptr<juce::ScopedJuceInitialiser_GUI[]> counts =
        std::make_unique<juce::ScopedJuceInitialiser_GUI[]> (heldCounts);
    const juce::SharedResourcePointer<juce::MessageThread> messageThread;
};

KeptMachinery::KeptMachinery() : parts (std::make_unique<Parts>()) {}

KeptMachinery::~KeptMachinery() = default;
