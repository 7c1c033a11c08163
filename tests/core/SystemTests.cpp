#include "core/system/CPUID.h"
#include "core/system/SystemStats.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

using basekit::SystemStats;
using miniwl::CPUID;

namespace
{
/** A processor without extended leaves that sets every feature bit, in whatever leaf it is asked for. */
CPUID::Gut processorWith (std::uint32_t highestLeaf, std::uint64_t registerStates, std::uint32_t leaf1Ecx = ~0u)
{
    const auto query = [=] (std::uint32_t leaf) -> platform::CpuidRegisters
    {
        if (leaf == 0)
            return { highestLeaf, 0x64636261, 0x6c6b6a69, 0x68676665 };
        return { leaf, ~0u, leaf1Ecx, ~0u };
    };
    return { query, registerStates };
}
} // namespace

TEST (CPUID, AvxNeedsTheLeafAndTheOperatingSystem)
{
    const auto features = [] (const CPUID::Gut& cpu) {
        return std::tuple { cpu.hasSSE41(), cpu.hasAVX(), cpu.hasFMA(), cpu.hasAVX2() };
    };
    EXPECT_EQ (features (processorWith (7, 0b111)), std::tuple (true, true, true, true));
    EXPECT_EQ (features (processorWith (6, 0b111)), std::tuple (true, true, true, false));
    EXPECT_EQ (features (processorWith (7, 0b011)), std::tuple (true, false, false, false));
    EXPECT_EQ (features (processorWith (7, 0b111, ~(1u << 27))), std::tuple (true, false, false, false));

    const auto unknown = processorWith (7, 0);
    EXPECT_EQ (unknown.vendor, "abcdefghijkl");
    EXPECT_EQ (unknown.brand, "");
    EXPECT_FALSE (unknown.isIntelOrAmd);
}

TEST (SystemStats, AgreeWithTheCompilerAndTheKernel)
{
    EXPECT_EQ (CPUID::hasFMA(), __builtin_cpu_supports ("fma") != 0);
    EXPECT_EQ (SystemStats::hasSSE42(), __builtin_cpu_supports ("sse4.2") != 0);
    EXPECT_EQ (SystemStats::hasAVX(), __builtin_cpu_supports ("avx") != 0);
    EXPECT_EQ (SystemStats::hasAVX2(), __builtin_cpu_supports ("avx2") != 0);
    EXPECT_EQ (SystemStats::getCpuVendor().toJuceString(), juce::SystemStats::getCpuVendor());
    EXPECT_EQ (SystemStats::getMemorySizeInMegabytes(), juce::SystemStats::getMemorySizeInMegabytes() + 1);
    EXPECT_THAT (SystemStats::getCpuSpeedInMegahertz(), testing::AllOf (testing::Gt (100), testing::Lt (50'000)));
}

TEST (SystemStats, TheCLocaleIsAmericanEnglish)
{
    const test::ScopedEnvironment locale ("LC_ALL", "C");
    EXPECT_EQ (SystemStats::getUserLanguage(), "en");
    EXPECT_EQ (SystemStats::getUserRegion(), "US");
}
