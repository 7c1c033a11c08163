#pragma once

#include "core/text/String.h"

namespace basekit
{
/** Facts about the machine and the user's locale, for the usage reports. Any thread but the audio thread. */
struct SystemStats
{
    /** The web service has codes for versions of Windows only. Every other system is 0. */
    static int getOSVersion() noexcept { return 0; }

    /** Measures the clock rate, which keeps the calling thread busy for 80 to 500 ms. */
    static int getCpuSpeedInMegahertz() noexcept;

    static String getCpuVendor();
    static int getNumPhysicalCpus();
    static bool hasSSE42();
    static bool hasAVX();
    static bool hasAVX2();

    /** Physical memory in MiB, rounded down, plus 1. */
    static int getMemorySizeInMegabytes() noexcept;

    /** An ISO 639 code; "en" when unknown. */
    static String getUserLanguage();

    /** An ISO 3166 code; "US" when unknown. */
    static String getUserRegion();
};
} // namespace basekit
