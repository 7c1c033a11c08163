// The VST3 module's entry and exit. JUCE's own are renamed so that these can stand in front of them.
//
// JUCE's VST3 wrapper counts the users of its message machinery without a lock, for each instance and for each request
// to the factory, and a lost count deletes the machinery under the running message thread, which then spins with no
// run loop. So the module keeps the machinery from its entry to its exit (see KeptMachinery).

#include "plugin/KeptMachinery.h"

#include <mutex>
#include <optional>

extern "C" bool juceModuleEntry (void* sharedLibraryHandle);
extern "C" bool juceModuleExit();

namespace
{
// Hosts enter a module once, but may enter it again before they leave.
std::mutex entering;
int entries = 0;
std::optional<KeptMachinery> kept;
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
