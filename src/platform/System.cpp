#include "platform/System.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <unistd.h>

namespace platform
{
std::string environmentVariable (const char* name, const std::string& fallback)
{
    const auto* value = std::getenv (name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::int64_t physicalMemoryBytes() noexcept
{
    const auto pages = ::sysconf (_SC_PHYS_PAGES);
    return pages > 0 ? pages * ::sysconf (_SC_PAGESIZE) : 0;
}

std::string hostExecutablePath()
{
    std::error_code ignored;
    return std::filesystem::read_symlink ("/proc/self/exe", ignored);
}

std::string modulePath()
{
    Dl_info info {};
    void* entry = nullptr;
    if (::dladdr1 (reinterpret_cast<void*> (&modulePath), &info, &entry, RTLD_DL_LINKMAP) == 0)
        return {};

    // The loader lists the main program without a name.
    const std::string name = static_cast<const link_map*> (entry)->l_name;
    std::error_code ignored;
    return name.empty() ? hostExecutablePath() : std::filesystem::absolute (name, ignored).string();
}

void keepModuleLoaded()
{
    Dl_info info {};
    void* entry = nullptr;
    if (::dladdr1 (reinterpret_cast<void*> (&keepModuleLoaded), &info, &entry, RTLD_DL_LINKMAP) == 0)
        return;

    // The main program is never unloaded. The handle is kept for ever: the loader now never unmaps this file.
    const auto* name = static_cast<const link_map*> (entry)->l_name;
    if (name != nullptr && *name != '\0')
        ::dlopen (name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace platform
