// The VST3 module's entry and exit. JUCE's own are renamed so that these can stand in front of them.
//
// JUCE counts the users of its message machinery (the message manager, its queue and its run loop) in a plain int,
// and deletes the machinery when the count comes back to zero. Its VST3 wrapper counts each instance and each request
// to the factory on the thread that the host uses for it, and an instance counts itself out on the thread that
// releases it last. Two threads that count at once can lose one of their counts. A lost count later brings the count
// to zero while an instance still lives: the machinery is deleted under the running message thread, which then spins
// with no run loop, and every instance that locks the message manager, as each one does when it ends, spins with it.
// Releases happen in the host's own calls, so nothing here can make the counts take turns.
//
// So the module keeps the machinery from its entry to its exit:
// - It counts itself so many times over that no run of lost counts can bring the count to zero: a count that is lost
//   undoes at most the counts made meanwhile, so the count strays from the truth by at most the number of counts ever
//   made, and that is two for each instance and for each request.
// - It holds the message thread. Otherwise the last instance to end would stop the thread, and that marks the
//   manager, which now stays, as quitting, so that no message could be posted to the thread that the next instance
//   starts.
// - At exit it stops the thread, takes its counts back and deletes the machinery itself, whatever the count then
//   says, so that no thread outlives the module.

#include <juce_core/system/juce_TargetPlatform.h>

// The message thread opens JUCE's connection to the display, whose class comes only with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

extern "C" bool juceModuleEntry (void* sharedLibraryHandle);
extern "C" bool juceModuleExit();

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

/** What the module keeps while it is entered. Its parts end in the reverse order. */
class KeptForTheModule
{
public:
    // An instance that a host failed to release still needs the machinery.
    ~KeptForTheModule() { machinery.deleteAtEnd = messageThread.getReferenceCount() == 1; }

private:
    Machinery machinery;
    const std::unique_ptr<juce::ScopedJuceInitialiser_GUI[]> counts =
        std::make_unique<juce::ScopedJuceInitialiser_GUI[]> (heldCounts);
    const juce::SharedResourcePointer<juce::MessageThread> messageThread;
};

// Hosts enter a module once, but may enter it again before they leave.
std::mutex entering;
int entries = 0;
std::optional<KeptForTheModule> kept;
} // namespace

extern "C" __attribute__ ((visibility ("default"))) bool ModuleEntry (void* sharedLibraryHandle)
{
    const std::scoped_lock lock (entering);
    if (entries == 0)
        kept.emplace();

    ++entries;
    return juceModuleEntry (sharedLibraryHandle);
}

extern "C" __attribute__ ((visibility ("default"))) bool ModuleExit()
{
    const std::scoped_lock lock (entering);
    const bool result = juceModuleExit();
    if (entries > 0 && --entries == 0)
        kept.reset();

    return result;
}
