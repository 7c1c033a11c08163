/*
 * Finds embedded files through a map that the first call builds, under C++'s thread-safe static
 * initialisation. It holds views, so the embedded data must outlive it.
 */
#include "cabinet/data/DspData.h"

#include "embedded/builtInImpulses.h"

#include <unordered_map>

namespace er3
{
DspData dspDataLookup (std::string_view path)
{
    static const auto registry = []
    {
        std::unordered_map<std::string_view, DspData> files;
        for (const auto& file : embedded::builtInImpulses())
            files[file.path] = { file.bytes.data(), file.bytes.size() };
        return files;
    }();

    const auto found = registry.find (path);
    return found != registry.end() ? found->second : DspData {};
}
} // namespace er3
