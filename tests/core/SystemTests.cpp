/*
 * Tests the detection of processor features without needing the processors: a made-up table of
 * CPUID leaves and a mask of register states stand in for the hardware. Small helpers build such
 * tables, and each case changes one condition to show which bit, leaf or state a feature depends
 * on. The later tests ask the real machine and compare the answers with the compiler's built-in
 * checks and with JUCE.
 */
#include "core/system/CPUID.h"
#include "core/system/SystemStats.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <cstring>
#include <map>

using basekit::SystemStats;
using miniwl::CPUID;

namespace
{
using Leaves = std::map<std::uint32_t, platform::CpuidRegisters>;

/** A processor that answers the leaves it is given, and zeros for the others. */
CPUID::Gut processorWith (const Leaves& leaves, std::uint64_t registerStates = 0b111)
{
    // The lambda holds its own copy of the table, since the argument may be a temporary that is
    // gone when a leaf is asked for.
    const auto query = [leaves] (std::uint32_t leaf)
    {
        const auto found = leaves.find (leaf);
        return found != leaves.end() ? found->second : platform::CpuidRegisters {};
    };
    return { query, registerStates };
}

/** Leaves 0, 1 and 7 of an Intel processor that has the features of these bits and saves the YMM registers. */
Leaves intelWith (std::uint32_t leaf1Ecx, std::uint32_t leaf7Ebx = 0, std::uint32_t highestLeaf = 7)
{
    // This bit of leaf 1 says that the operating system has turned on the saving of extended
    // registers. Without it the mask of register states means nothing.
    constexpr std::uint32_t osxsave = 1u << 27;
    // The registers are listed as EAX, EBX, ECX and EDX, which is why "ntel" comes before "ineI".
    // EAX of leaf 0 is the highest leaf on offer, so a low value there can hide a filled leaf 7.
    return { { 0, { highestLeaf, 0x756e6547, 0x6c65746e, 0x49656e69 } }, // "Genu", "ntel", "ineI"
             { 1, { 0, 0, leaf1Ecx | osxsave, 0 } },
             { 7, { 0, leaf7Ebx, 0, 0 } } };
}

Leaves withoutOsxsave (Leaves leaves)
{
    leaves[1].ecx &= ~(1u << 27);
    return leaves;
}

/** Text in the registers EAX, EBX, ECX and EDX of a run of leaves. */
Leaves textIn (std::uint32_t firstLeaf, std::string text)
{
    // Three leaves of four 4-byte registers hold 48 bytes. The padding zeros end a shorter text,
    // and the copy relies on the registers lying in memory in the order EAX to EDX.
    text.resize (48);
    Leaves leaves;
    for (std::uint32_t leaf = 0; leaf < 3; ++leaf)
        std::memcpy (&leaves[firstLeaf + leaf], text.data() + 16 * leaf, 16);
    return leaves;
}
} // namespace

TEST (CPUID, EachFeatureHasItsBitAndAvxNeedsTheOperatingSystem)
{
    const auto features = [] (const CPUID::Gut& cpu) {
        return std::tuple { cpu.hasSSE41(), cpu.hasSSE42(), cpu.hasAVX(), cpu.hasFMA(), cpu.hasAVX2() };
    };
    // The first five cases set one bit each and expect one feature, so AVX2 is reported even where
    // the AVX bit is missing. The later ones set every bit and take something else away: leaf 7
    // lies beyond the highest leaf, the state mask lacks the YMM or the XMM registers, the system
    // saves nothing, or leaf 1 is out of reach. The two SSE features do not depend on the system's
    // support.
    const std::pair<CPUID::Gut, std::tuple<bool, bool, bool, bool, bool>> cases[] {
        { processorWith (intelWith (1u << 19)), { true, false, false, false, false } },
        { processorWith (intelWith (1u << 20)), { false, true, false, false, false } },
        { processorWith (intelWith (1u << 28)), { false, false, true, false, false } },
        { processorWith (intelWith (1u << 12)), { false, false, false, true, false } },
        { processorWith (intelWith (0, 1u << 5)), { false, false, false, false, true } },
        { processorWith (intelWith (~0u, ~0u, 6)), { true, true, true, true, false } },
        { processorWith (intelWith (~0u, ~0u), 0b011), { true, true, false, false, false } },
        { processorWith (intelWith (~0u, ~0u), 0b101), { true, true, false, false, false } },
        { processorWith (withoutOsxsave (intelWith (~0u, ~0u))), { true, true, false, false, false } },
        { processorWith (intelWith (~0u, ~0u, 0)), { false, false, false, false, false } },
    };
    for (const auto& [cpu, expected] : cases)
        EXPECT_EQ (features (cpu), expected);

    auto leaves = intelWith (0);
    // EAX of this leaf is the highest extended leaf. The brand fills the three leaves up to
    // 0x80000004, so with one fewer it stays empty instead of being cut. Its leading spaces are
    // kept.
    leaves[0x80000000] = { 0x80000004 };
    leaves.merge (textIn (0x80000002, "  Some CPU @ 3.00GHz"));
    EXPECT_EQ (processorWith (leaves).brand, "  Some CPU @ 3.00GHz");
    leaves[0x80000000] = { 0x80000003 };
    EXPECT_EQ (processorWith (leaves).brand, "");

    const std::pair<std::string, bool> vendors[] { { "AuthenticAMD", true },
                                                   { "GenuineIntel", true },
                                                   { "abcdefghijkl", false } };
    for (const auto& [vendor, isIntelOrAmd] : vendors)
    {
        // Leaf 0 holds the vendor in EBX, EDX and ECX.
        Leaves leaf0;
        std::memcpy (&leaf0[0].ebx, vendor.data(), 4);
        std::memcpy (&leaf0[0].edx, vendor.data() + 4, 4);
        std::memcpy (&leaf0[0].ecx, vendor.data() + 8, 4);
        EXPECT_EQ (processorWith (leaf0).vendor, vendor.c_str());
        EXPECT_EQ (processorWith (leaf0).isIntelOrAmd, isIntelOrAmd);
    }
}

TEST (CPUID, Avx512NeedsFourOfItsPartsAndTheOperatingSystem)
{
    constexpr std::uint32_t f = 1u << 16, dq = 1u << 17, bw = 1u << 30, vl = 1u << 31;
    // Bits 0 to 2 are the x87, XMM and YMM states, and bits 5 to 7 the mask registers and the two
    // parts of the ZMM state. The default mask of the helper has only the first three, and
    // 0b0110'0111 lacks just the last.
    constexpr std::uint64_t allStates = 0b1110'0111;
    const std::pair<CPUID::Gut, bool> cases[] {
        { processorWith (intelWith (0, f | dq | bw | vl), allStates), true },
        { processorWith (intelWith (0, f | dq | bw), allStates), false },
        { processorWith (intelWith (0, f | bw | vl), allStates), false },
        { processorWith (intelWith (0, f | dq | bw | vl)), false },
        { processorWith (intelWith (0, f | dq | bw | vl), 0b0110'0111), false },
        { processorWith (withoutOsxsave (intelWith (0, f | dq | bw | vl)), allStates), false },
    };
    for (const auto& [cpu, expected] : cases)
        EXPECT_EQ (cpu.hasAVX512(), expected);

    EXPECT_EQ (CPUID::hasAVX512(), __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
                                       && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl"));
}

TEST (SystemStats, AgreeWithTheCompilerAndTheKernel)
{
    // The built-in check returns an int that need not be 1, so it is turned into a bool before the
    // comparison.
    EXPECT_EQ (CPUID::hasFMA(), __builtin_cpu_supports ("fma") != 0);
    EXPECT_EQ (SystemStats::hasSSE42(), __builtin_cpu_supports ("sse4.2") != 0);
    EXPECT_EQ (SystemStats::hasAVX(), __builtin_cpu_supports ("avx") != 0);
    EXPECT_EQ (SystemStats::hasAVX2(), __builtin_cpu_supports ("avx2") != 0);
    EXPECT_EQ (SystemStats::getCpuVendor().toJuceString(), juce::SystemStats::getCpuVendor());
    // The result is one megabyte more than JUCE reports for the same machine.
    EXPECT_EQ (SystemStats::getMemorySizeInMegabytes(), juce::SystemStats::getMemorySizeInMegabytes() + 1);
    // The speed differs from machine to machine, so the limits only catch a wrong unit or a failed
    // reading.
    EXPECT_THAT (SystemStats::getCpuSpeedInMegahertz(), testing::AllOf (testing::Gt (100), testing::Lt (50'000)));
}

TEST (SystemStats, TheCLocaleIsAmericanEnglish)
{
    // The "C" locale names neither a language nor a region, so both answers have to come from a
    // default.
    const test::ScopedEnvironment locale ("LC_ALL", "C");
    EXPECT_EQ (SystemStats::getUserLanguage(), "en");
    EXPECT_EQ (SystemStats::getUserRegion(), "US");
}
