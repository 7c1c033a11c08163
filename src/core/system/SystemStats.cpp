#include "core/system/SystemStats.h"

#include "core/system/CPUID.h"
#include "core/time/Time.h"
#include "platform/Cpu.h"
#include "platform/Locale.h"
#include "platform/System.h"

namespace basekit
{
int SystemStats::getCpuSpeedInMegahertz() noexcept
{
    constexpr std::uint32_t shortestMs = 80, longestMs = 500;
    constexpr int lowestPlausibleMHz = 100;

    const auto startCycles = platform::timeStampCounter();
    const auto startMs = Time::getMillisecondCounter();

    for (int previous = 0;;)
    {
        const auto elapsedMs = Time::getMillisecondCounter() - startMs;
        const auto cycles = platform::timeStampCounter() - startCycles;
        if (elapsedMs <= shortestMs)
            continue;

        const auto rate = static_cast<int> (cycles / elapsedMs / 1000);
        if (elapsedMs > longestMs || (rate == previous && rate > lowestPlausibleMHz))
            return rate;
        previous = rate;
    }
}

String SystemStats::getCpuVendor()
{
    return miniwl::CPUID::get().vendor;
}

int SystemStats::getNumPhysicalCpus()
{
    return miniwl::CPUID::getNumPhysicalCores();
}

bool SystemStats::hasSSE42()
{
    return miniwl::CPUID::get().hasSSE42();
}

bool SystemStats::hasAVX()
{
    return miniwl::CPUID::hasAVX();
}

bool SystemStats::hasAVX2()
{
    return miniwl::CPUID::hasAVX2();
}

int SystemStats::getMemorySizeInMegabytes() noexcept
{
    return static_cast<int> (platform::physicalMemoryBytes() / (1024 * 1024)) + 1;
}

String SystemStats::getUserLanguage()
{
    const auto language = platform::userLocale().language;
    return String::fromUTF8 (language.empty() ? "en" : language);
}

String SystemStats::getUserRegion()
{
    const auto region = platform::userLocale().region;
    return String::fromUTF8 (region.empty() ? "US" : region);
}
} // namespace basekit
