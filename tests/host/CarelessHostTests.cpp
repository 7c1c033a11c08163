// A careless VST2 host: it reconfigures from another thread while audio runs, processes while suspended, sends blocks
// longer than it announced, shares or leaves out buffers, and gets state while another thread sets it. Each misuse
// runs for several seconds, and must leave neither a crash nor a sample that is not finite.

#include "host/Vst2Effect.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

using namespace test;

namespace
{
using Clock = std::chrono::steady_clock;
constexpr auto misuseTime = std::chrono::seconds (3);
constexpr float sampleRate = 48000.0f;
constexpr int numInputs = 4, numOutputs = 2; // the main pair and the side-chain pair in, the main pair out

/** Host buffers for one block, each channel its own, and the pointers that the host hands over. */
struct Block
{
    explicit Block (int frames) : samples (numInputs + numOutputs, std::vector<float> ((size_t) frames)) {}

    std::vector<float>& input (int channel) { return samples[(size_t) channel]; }
    std::vector<float>& output (int channel) { return samples[(size_t) (numInputs + channel)]; }

    /** Points every channel at its own buffer. */
    void pointAtOwnBuffers()
    {
        for (int channel = 0; channel < numInputs; ++channel)
            inputs[(size_t) channel] = input (channel).data();
        for (int channel = 0; channel < numOutputs; ++channel)
            outputs[(size_t) channel] = output (channel).data();
    }

    void fillInputs (std::mt19937& random)
    {
        for (int channel = 0; channel < numInputs; ++channel)
        {
            const auto values = noise ((int) input (channel).size(), random(), 0.3);
            std::ranges::copy (values, input (channel).begin());
        }
    }

    void fillOutputs (float value)
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            std::ranges::fill (output (channel), value);
    }

    int frames() const { return (int) samples[0].size(); }

    std::vector<std::vector<float>> samples;
    std::array<float*, numInputs> inputs {};
    std::array<float*, numOutputs> outputs {};
};

long countNonFinite (const std::vector<float>& samples)
{
    return std::ranges::count_if (samples, [] (float x) { return !std::isfinite (x); });
}

bool isSilent (const std::vector<float>& samples)
{
    return std::ranges::all_of (samples, [] (float x) { return x == 0.0f; });
}

Signal toSignal (const std::vector<float>& samples)
{
    return { samples.begin(), samples.end() };
}

/** Plays blocks of the given frames until the effect gives sound, as the fade-in of a fresh start lets it. */
bool playsSound (const Vst2Effect& effect, int frames)
{
    Block block (frames);
    std::mt19937 random (3);
    for (int round = 0; round < 20; ++round)
    {
        block.fillInputs (random);
        block.pointAtOwnBuffers();
        effect.process (block.inputs.data(), block.outputs.data(), frames);
        if (rms (toSignal (block.output (0))) > 1e-3)
            return true;
    }
    return false;
}

thread_local bool isResuming = false;
} // namespace

TEST (CarelessHostThreads, ReconfigurationFromAnotherThreadNeverMeetsAProcessCall)
{
    const Vst2Effect effect;
    effect.start (sampleRate, 512);

    std::atomic<bool> over = false;
    std::atomic<long> reconfigurations = 0;
    std::jthread host (
        [&]
        {
            std::mt19937 random (5);
            for (; !over; ++reconfigurations)
            {
                constexpr std::array sizes { 32, 64, 500, 1024, 4096 };
                constexpr std::array rates { 44100.0f, 48000.0f, 96000.0f };
                switch (random() % 4)
                {
                    case 0: effect.dispatch (vst2::effSetBlockSize, 0, sizes[random() % sizes.size()]); break;
                    case 1:
                        effect.dispatch (vst2::effSetSampleRate, 0, 0, nullptr, rates[random() % rates.size()]);
                        break;
                    default: effect.dispatch (vst2::effMainsChanged, 0, random() % 2); break;
                }
            }
        });

    std::mt19937 random (6);
    long blocks = 0, nonFinite = 0;
    // However slowly a checker lets the threads go, the host reconfigures at least this often.
    for (const auto end = Clock::now() + misuseTime; Clock::now() < end || reconfigurations <= 10; ++blocks)
    {
        constexpr std::array lengths { 1, 64, 512, 1500, 4097 };
        Block block (lengths[random() % lengths.size()]);
        block.fillInputs (random);
        block.pointAtOwnBuffers();
        effect.process (block.inputs.data(), block.outputs.data(), block.frames());
        nonFinite += countNonFinite (block.output (0)) + countNonFinite (block.output (1));
    }
    over = true;
    host.join();

    EXPECT_EQ (nonFinite, 0);
    EXPECT_GT (blocks, 10);
    EXPECT_GT (reconfigurations, 10);
    effect.start (sampleRate, 512);
    EXPECT_TRUE (playsSound (effect, 512));
}

// A resume prepares the whole processor, which takes a while; the audio thread plays silence meanwhile.
TEST (CarelessHostThreads, TheAudioThreadPlaysSilenceInsteadOfWaitingForAResume)
{
    constexpr int silentBlocksWanted = 50;
    std::atomic<bool> held = false;
    std::atomic<int> silentBlocks = 0;
    const Vst2Effect effect (
        [&] (int opcode) -> std::intptr_t
        {
            // The plug-in asks for the process level while it resumes, holding whatever it holds.
            if (opcode == vst2::audioMasterGetCurrentProcessLevel && isResuming && !held.exchange (true))
                for (const auto end = Clock::now() + std::chrono::seconds (30);
                     silentBlocks < silentBlocksWanted && Clock::now() < end;)
                    std::this_thread::yield();
            return 0;
        });
    effect.start (sampleRate, 256);
    ASSERT_TRUE (playsSound (effect, 256));

    std::atomic<bool> resumed = false;
    std::jthread host (
        [&]
        {
            isResuming = true;
            effect.dispatch (vst2::effSetBlockSize, 0, 512);
            resumed = true;
        });

    std::mt19937 random (7);
    Block block (256);
    int soundingBlocks = 0;
    while (!resumed)
    {
        const bool duringResume = held;
        block.fillInputs (random);
        block.fillOutputs (1.0f);
        block.pointAtOwnBuffers();
        effect.process (block.inputs.data(), block.outputs.data(), block.frames());
        if (duringResume && !resumed)
        {
            if (isSilent (block.output (0)) && isSilent (block.output (1)))
                ++silentBlocks;
            else
                ++soundingBlocks;
        }
    }

    EXPECT_GE (silentBlocks, silentBlocksWanted);
    EXPECT_EQ (soundingBlocks, 0);
    EXPECT_TRUE (playsSound (effect, 512));
}

// The plug-in calls the host while it resumes, and a host may answer with a call of its own on the same thread.
TEST (CarelessHost, AHostThatReconfiguresFromInsideAResumeIsServed)
{
    const Vst2Effect* plugin = nullptr;
    bool answered = false;
    const Vst2Effect effect (
        [&] (int opcode) -> std::intptr_t
        {
            if (opcode == vst2::audioMasterGetCurrentProcessLevel && isResuming && plugin != nullptr
                && !std::exchange (answered, true))
                plugin->dispatch (vst2::effSetSampleRate, 0, 0, nullptr, 96000.0f);
            return 0;
        });
    plugin = &effect;

    isResuming = true;
    effect.start (sampleRate, 256);
    isResuming = false;
    EXPECT_TRUE (answered);
    EXPECT_TRUE (playsSound (effect, 256));
}

TEST (CarelessHost, ProcessingWhileSuspendedIsSilent)
{
    const Vst2Effect effect;
    std::mt19937 random (8);
    Block block (300);
    long soundingBlocks = 0;
    const auto playSuspended = [&] (Clock::duration time)
    {
        for (const auto end = Clock::now() + time; Clock::now() < end;)
        {
            block.fillInputs (random);
            block.fillOutputs (1.0f);
            block.pointAtOwnBuffers();
            effect.process (block.inputs.data(), block.outputs.data(), block.frames());
            soundingBlocks += !isSilent (block.output (0)) || !isSilent (block.output (1));
        }
    };

    playSuspended (std::chrono::milliseconds (100));
    effect.start (sampleRate, 256);
    ASSERT_TRUE (playsSound (effect, 256));
    effect.dispatch (vst2::effMainsChanged, 0, 0);
    playSuspended (misuseTime);

    EXPECT_EQ (soundingBlocks, 0);
    effect.dispatch (vst2::effMainsChanged, 0, 1);
    EXPECT_TRUE (playsSound (effect, 256));
}

namespace
{
/** How a careless host hands over its buffers. */
enum class Buffers
{
    bothOutputsTheSame,
    secondOutputNull,
    inPlace,
    inPlaceCrossed,
    firstInputNull,
    sideChainNull,
    sideChainInTheOutputs,
};

struct Misuse
{
    std::string name;
    int announced, frames;
    Buffers buffers;
};

void PrintTo (const Misuse& misuse, std::ostream* stream)
{
    *stream << misuse.name;
}

/** Hands the careless host's block to the effect as the misuse says, counts what that call allocates and frees, and
    returns the outputs that it kept: the first buffer of each that it shares, none for a null one. */
std::vector<std::vector<float>*> handOver (const Vst2Effect& effect, Block& block, Buffers buffers, long& heapCalls)
{
    block.pointAtOwnBuffers();
    auto& inputs = block.inputs;
    auto& outputs = block.outputs;
    std::vector kept { &block.output (0), &block.output (1) };

    switch (buffers)
    {
        case Buffers::bothOutputsTheSame:
            outputs[1] = outputs[0];
            kept.pop_back();
            break;
        case Buffers::secondOutputNull:
            outputs[1] = nullptr;
            kept.pop_back();
            break;
        case Buffers::inPlace:
        case Buffers::inPlaceCrossed:
        {
            const bool crossed = buffers == Buffers::inPlaceCrossed;
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto into = crossed ? 1 - channel : channel;
                block.output (into) = block.input (channel);
                inputs[(size_t) channel] = outputs[(size_t) into];
            }
            break;
        }
        case Buffers::firstInputNull: inputs[0] = nullptr; break;
        case Buffers::sideChainNull: inputs[2] = inputs[3] = nullptr; break;
        case Buffers::sideChainInTheOutputs:
            for (int channel = 0; channel < 2; ++channel)
            {
                block.output (channel) = block.input (2 + channel);
                inputs[(size_t) (2 + channel)] = outputs[(size_t) channel];
            }
            break;
    }

    const AllocationGuard heap;
    effect.process (inputs.data(), outputs.data(), block.frames());
    heapCalls += heap.count();
    return kept;
}

/** The same block from a careful host: its own buffers, a missing input as silence, and no piece longer than
    announced. */
void playCarefully (const Vst2Effect& effect, Block& block, Buffers buffers, int announced)
{
    if (buffers == Buffers::firstInputNull)
        std::ranges::fill (block.input (0), 0.0f);
    if (buffers == Buffers::sideChainNull)
    {
        std::ranges::fill (block.input (2), 0.0f);
        std::ranges::fill (block.input (3), 0.0f);
    }

    for (int start = 0; start < block.frames(); start += announced)
    {
        std::array<float*, numInputs> inputs;
        std::array<float*, numOutputs> outputs;
        for (int channel = 0; channel < numInputs; ++channel)
            inputs[(size_t) channel] = block.input (channel).data() + start;
        for (int channel = 0; channel < numOutputs; ++channel)
            outputs[(size_t) channel] = block.output (channel).data() + start;
        effect.process (inputs.data(), outputs.data(), std::min (announced, block.frames() - start));
    }
}

using CarelessBuffers = testing::TestWithParam<Misuse>;
} // namespace

INSTANTIATE_TEST_SUITE_P (
    , CarelessBuffers,
    testing::Values (Misuse { "BothOutputsTheSameInABlockLongerThanAnnounced", 64, 4097, Buffers::bothOutputsTheSame },
                     Misuse { "ANullOutputInABlockLongerThanAnnounced", 128, 8192, Buffers::secondOutputNull },
                     Misuse { "InPlace", 256, 1000, Buffers::inPlace },
                     Misuse { "InPlaceCrossed", 256, 1000, Buffers::inPlaceCrossed },
                     Misuse { "ANullMainInput", 256, 1000, Buffers::firstInputNull },
                     Misuse { "ANullSideChain", 256, 1000, Buffers::sideChainNull },
                     Misuse { "TheSideChainInTheOutputs", 256, 1000, Buffers::sideChainInTheOutputs }),
    [] (const auto& info) { return info.param.name; });

TEST_P (CarelessBuffers, PlayWhatACarefulHostHears)
{
    const auto& misuse = GetParam();
    const Vst2Effect careless, careful;
    careless.start (sampleRate, misuse.announced);
    careful.start (sampleRate, misuse.announced);

    std::mt19937 random (9);
    Block block (misuse.frames), expected (misuse.frames);
    long blocks = 0, nonFinite = 0, heapCalls = 0;
    double largestDifference = 0.0, sound = 0.0;
    for (const auto end = Clock::now() + misuseTime; Clock::now() < end; ++blocks)
    {
        block.fillInputs (random);
        expected.samples = block.samples;
        const auto kept = handOver (careless, block, misuse.buffers, heapCalls);
        playCarefully (careful, expected, misuse.buffers, misuse.announced);

        for (size_t channel = 0; channel < kept.size(); ++channel)
        {
            const auto heard = toSignal (*kept[channel]), wanted = toSignal (expected.output ((int) channel));
            nonFinite += countNonFinite (*kept[channel]);
            largestDifference = std::max (largestDifference, maxDifference (heard, wanted));
            sound = std::max (sound, rms (wanted));
        }
    }

    EXPECT_EQ (nonFinite, 0);
    EXPECT_LT (largestDifference, 1e-6) << "after " << blocks << " blocks";
    EXPECT_EQ (heapCalls, 0);
    EXPECT_GT (sound, 1e-3);
}

namespace
{
/** The state image that the effect hands the host, which reads it after the call. */
std::span<const char> imageOf (const Vst2Effect& effect)
{
    void* data = nullptr;
    const auto size = effect.dispatch (vst2::effGetChunk, 0, 0, &data);
    return { static_cast<const char*> (data), (size_t) size };
}
} // namespace

// The host reads the image that it got after the call has returned; a set on another thread must not take it away.
TEST (CarelessHostThreads, AChunkStaysIntactUntilTheNextGetWhileOthersAreSet)
{
    const Vst2Effect effect;
    effect.start (sampleRate, 256);

    const auto getChunk = [&] { return imageOf (effect); };
    const auto first = getChunk();
    const std::vector good (first.begin(), first.end());

    // An image starts with these four bytes; what follows them may change with every save.
    ASSERT_GT (good.size(), 4u);
    const auto magic = std::span (good).first (4);

    std::atomic<bool> over = false;
    std::atomic<long> sets = 0;
    std::jthread setter (
        [&]
        {
            // A lock need not be fair, so the setter leaves a gap for the getter.
            for (; !over; ++sets)
            {
                effect.dispatch (vst2::effSetChunk, 0, (std::intptr_t) good.size(), (void*) good.data());
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    std::jthread audio (
        [&]
        {
            Block block (256);
            std::mt19937 random (10);
            while (!over)
            {
                block.fillInputs (random);
                block.pointAtOwnBuffers();
                effect.process (block.inputs.data(), block.outputs.data(), block.frames());
            }
        });

    // Both sides take their turns at least this often, however slowly a sanitizer lets them go.
    constexpr long turns = 10;
    long gets = 0, changed = 0, damaged = 0;
    for (const auto end = Clock::now() + misuseTime; Clock::now() < end || gets < turns || sets < turns; ++gets)
    {
        const auto image = getChunk();
        const std::vector copied (image.begin(), image.end());

        // Meanwhile the host allocates as much for something else, which would take the image's memory had it been
        // freed.
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        const std::vector elsewhere (image.size(), '\x5a');
        changed += !std::ranges::equal (image, copied) + (elsewhere.back() != '\x5a');
        damaged += copied.size() < magic.size() || !std::ranges::equal (magic, std::span (copied).first (magic.size()));
    }
    over = true;
    setter.join();
    audio.join();

    EXPECT_EQ (changed, 0);
    EXPECT_EQ (damaged, 0);
}

namespace
{
/** The host indices of the parameters that shape the response of the first slot: position, smoothing, second
    microphone. */
std::vector<int> shapingOfTheFirstSlot (const Vst2Effect& effect)
{
    std::vector<int> indices;
    for (int index = 0; index < effect.numParams(); ++index)
    {
        std::array<char, 64> text {};
        effect.dispatch (vst2::effGetParamName, index, 0, text.data());
        const std::string_view name (text.data());
        if (name.starts_with ("Cab IR1 ")
            && (name.find ("Position") != name.npos || name.find ("Smooth") != name.npos
                || name.find ("Mirt") != name.npos))
            indices.push_back (index);
    }
    return indices;
}

/** Plays blocks of every odd length and with every odd set of pointers until told to stop, and counts the samples
    that come out not finite. */
template <typename Sample>
long playCarelessly (const Vst2Effect& effect, const std::atomic<bool>& over, unsigned seed, long& blocks)
{
    constexpr std::array lengths { 0, 1, 257, 513, 4097, 8193, 20000, -5 };
    constexpr int longest = 20000;
    std::vector<std::vector<Sample>> buffers (numInputs + numOutputs, std::vector<Sample> (longest));
    std::mt19937 random (seed);
    long nonFinite = 0;
    for (; !over; ++blocks)
    {
        std::array<Sample*, numInputs> inputs;
        std::array<Sample*, numOutputs> outputs;
        for (int channel = 0; channel < numInputs; ++channel)
        {
            std::ranges::generate (buffers[(size_t) channel],
                                   [&] { return Sample ((int) (random() % 2001) - 1000) / 4000; });
            inputs[(size_t) channel] = buffers[(size_t) channel].data();
        }
        for (int channel = 0; channel < numOutputs; ++channel)
            outputs[(size_t) channel] = buffers[(size_t) (numInputs + channel)].data();

        Sample** in = inputs.data();
        Sample** out = outputs.data();
        switch (random() % 9)
        {
            case 0: in = nullptr; break;
            case 1: out = nullptr; break;
            case 2: outputs[1] = outputs[0]; break;
            case 3: outputs[0] = nullptr; break;
            case 4: inputs[0] = outputs[0], inputs[1] = outputs[1]; break;
            case 5: inputs[0] = outputs[1], inputs[1] = outputs[0]; break;
            case 6: inputs[2] = outputs[0], inputs[3] = outputs[0]; break;
            case 7: inputs[0] = nullptr, inputs[3] = nullptr; break;
            default: break;
        }

        const int frames = lengths[random() % lengths.size()];
        effect.process (in, out, frames);
        for (int channel = 0; out != nullptr && channel < numOutputs && frames > 0; ++channel)
            if (out[channel] != nullptr)
                nonFinite +=
                    std::count_if (out[channel], out[channel] + frames, [] (Sample x) { return !std::isfinite (x); });
    }
    return nonFinite;
}
} // namespace

// Three threads reconfigure in every way a host can, load states whole, cut short or made of junk, and send opcodes
// with any values, while one plays single and one double precision blocks of odd lengths with odd pointers.
TEST (CarelessHostThreads, EveryMisuseAtOnceFromFourThreads)
{
    const Vst2Effect effect;
    effect.start (sampleRate, 512);

    std::atomic<bool> over = false;
    std::atomic<long> reconfigurations = 0;
    const auto shaping = shapingOfTheFirstSlot (effect);
    const auto reconfigure = [&] (unsigned seed)
    {
        std::mt19937 random (seed);
        vst2::MvlSpeakerArrangement stereo {}, mono {}, odd {}, huge {}, negative {};
        stereo.type = 1, stereo.numChannels = 2;
        mono.type = 0, mono.numChannels = 1;
        odd.type = std::numeric_limits<int>::max(), odd.numChannels = 3;
        huge.type = std::numeric_limits<int>::max(), huge.numChannels = std::numeric_limits<int>::max();
        negative.type = -1, negative.numChannels = -5;
        std::vector<char> image;
        for (; !over; ++reconfigurations)
        {
            constexpr std::array sizes { 0, -7, 1, 64, 513, 8193, 65536, std::numeric_limits<int>::max() };
            constexpr std::array rates { 44100.0f,
                                         48000.0f,
                                         96000.0f,
                                         0.0f,
                                         -48000.0f,
                                         1e9f,
                                         std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN() };
            switch (random() % 9)
            {
                case 0: effect.dispatch (vst2::effSetBlockSize, 0, sizes[random() % sizes.size()]); break;
                case 1: effect.dispatch (vst2::effSetSampleRate, 0, 0, nullptr, rates[random() % rates.size()]); break;
                case 2:
                {
                    std::array arrangements { &stereo, &mono, &odd, &huge, &negative };
                    auto* in = arrangements[random() % arrangements.size()];
                    auto* out = arrangements[random() % arrangements.size()];
                    effect.dispatch (vst2::effSetSpeakerArrangement, 0, (std::intptr_t) in, out);
                    break;
                }
                case 3:
                {
                    // The shaping of a slot's response runs on the plug-in's message thread meanwhile.
                    effect.setParameter (shaping[random() % shaping.size()], (float) (random() % 1000) / 1000.0f);
                    break;
                }
                case 4:
                {
                    void* data = nullptr;
                    const auto size = effect.dispatch (vst2::effGetChunk, random() % 2, 0, &data);
                    if (data != nullptr && size > 0)
                        image.assign ((const char*) data, (const char*) data + size);
                    break;
                }
                case 5:
                {
                    // A state saved a moment ago on this thread, the same cut short, or bytes of no state at all.
                    auto sent = image;
                    if (random() % 3 == 0)
                        sent.resize (random() % (sent.size() + 1));
                    else if (random() % 3 == 0)
                        sent.assign (random() % 300, (char) random());
                    effect.dispatch (vst2::effSetChunk, random() % 2, (std::intptr_t) sent.size(),
                                     sent.empty() ? nullptr : sent.data());
                    break;
                }
                case 6:
                {
                    // Opcodes that take no pointer, with any index and value.
                    constexpr std::array plain { vst2::effSetProgram,          vst2::effGetProgram,
                                                 vst2::effCanBeAutomated,      vst2::effGetPlugCategory,
                                                 vst2::effGetVendorVersion,    vst2::effGetVstVersion,
                                                 vst2::effSetProcessPrecision, vst2::effSetTotalSampleToProcess };
                    effect.dispatch (plain[random() % plain.size()], (int) random(), (std::intptr_t) (int) random());
                    break;
                }
                default: effect.dispatch (vst2::effMainsChanged, 0, random() % 2); break;
            }
        }
    };

    long floatBlocks = 0, doubleBlocks = 0;
    std::atomic<long> nonFinite = 0;
    {
        std::jthread first (reconfigure, 11u), second (reconfigure, 12u), third (reconfigure, 15u);
        std::jthread floats ([&] { nonFinite += playCarelessly<float> (effect, over, 13, floatBlocks); });
        std::jthread doubles ([&] { nonFinite += playCarelessly<double> (effect, over, 14, doubleBlocks); });
        for (const auto end = Clock::now() + misuseTime; Clock::now() < end || reconfigurations <= 10;)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        over = true;
    }

    EXPECT_EQ (nonFinite, 0);
    EXPECT_GT (floatBlocks, 10);
    EXPECT_GT (doubleBlocks, 10);
    EXPECT_GT (reconfigurations, 10);
    effect.start (sampleRate, 512);
    EXPECT_TRUE (playsSound (effect, 512));
}

// The plug-in calls the host while it changes its block size, and a host may answer by playing a block on the same
// thread. That block meets a half-done change, so it must come out silent.
TEST (CarelessHost, ABlockPlayedFromInsideAReconfigurationIsSilent)
{
    const Vst2Effect* plugin = nullptr;
    bool playing = false;
    int playedInside = 0, soundingInside = 0;
    Block inside (256);
    std::mt19937 random (15);
    const Vst2Effect effect (
        [&] (int opcode) -> std::intptr_t
        {
            if (opcode == vst2::audioMasterGetCurrentProcessLevel && isResuming && plugin != nullptr
                && !std::exchange (playing, true))
            {
                inside.fillInputs (random);
                inside.fillOutputs (1.0f);
                inside.pointAtOwnBuffers();
                plugin->process (inside.inputs.data(), inside.outputs.data(), inside.frames());
                ++playedInside;
                soundingInside += !isSilent (inside.output (0)) || !isSilent (inside.output (1));
                playing = false;
            }
            return 0;
        });
    effect.start (sampleRate, 256);
    ASSERT_TRUE (playsSound (effect, 256));
    plugin = &effect;

    isResuming = true;
    effect.dispatch (vst2::effSetBlockSize, 0, 1024);
    effect.dispatch (vst2::effSetSampleRate, 0, 0, nullptr, 96000.0f);
    effect.dispatch (vst2::effMainsChanged, 0, 0);
    effect.dispatch (vst2::effMainsChanged, 0, 1);
    isResuming = false;

    EXPECT_GT (playedInside, 0);
    EXPECT_EQ (soundingInside, 0);
    EXPECT_TRUE (playsSound (effect, 1024));
}

// The entry finds each effect's record without a lock, while effects come and go on another thread.
TEST (CarelessHostThreads, EffectsPlayWhileOthersOpenAndClose)
{
    const Vst2Effect first, second;
    first.start (sampleRate, 256);
    second.start (sampleRate, 256);

    std::atomic<bool> over = false;
    std::atomic<long> opened = 0;
    std::jthread churn (
        [&]
        {
            for (std::mt19937 random (16); !over;)
            {
                std::vector<std::unique_ptr<Vst2Effect>> effects (1 + random() % 3);
                for (auto& effect : effects)
                {
                    effect = std::make_unique<Vst2Effect>();
                    effect->start (sampleRate, 64);
                    ++opened;
                }
            }
        });

    const auto play = [&] (const Vst2Effect& effect, unsigned seed, long& sounding, long& nonFinite)
    {
        Block block (256);
        std::mt19937 random (seed);
        while (!over)
        {
            block.fillInputs (random);
            block.pointAtOwnBuffers();
            effect.process (block.inputs.data(), block.outputs.data(), block.frames());
            sounding += rms (toSignal (block.output (0))) > 1e-3;
            nonFinite += countNonFinite (block.output (0)) + countNonFinite (block.output (1));
        }
    };

    long sounding[2] {}, nonFinite[2] {};
    {
        std::jthread one (play, std::cref (first), 17u, std::ref (sounding[0]), std::ref (nonFinite[0]));
        std::jthread two (play, std::cref (second), 18u, std::ref (sounding[1]), std::ref (nonFinite[1]));
        for (const auto end = Clock::now() + misuseTime; Clock::now() < end || opened < 10;)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        over = true;
    }
    churn.join();

    EXPECT_GT (sounding[0], 10);
    EXPECT_GT (sounding[1], 10);
    EXPECT_EQ (nonFinite[0] + nonFinite[1], 0);
}

// A host may save from two threads at once, say an autosave beside the user's own save; each reads the image it got.
TEST (CarelessHostThreads, TwoThreadsThatGetStateAtOnceEachKeepTheirImage)
{
    const Vst2Effect effect;
    effect.start (sampleRate, 256);

    const auto getChunk = [&] { return imageOf (effect); };
    const auto imageWith = [&] (float value)
    {
        effect.setParameter (0, value);
        const auto image = getChunk();
        return std::vector (image.begin(), image.end());
    };
    const std::array images { imageWith (0.0f), imageWith (1.0f) };
    ASSERT_NE (images[0], images[1]);

    std::atomic<bool> over = false;
    std::atomic<long> sets = 0, gets = 0, changed = 0;
    std::jthread setter (
        [&]
        {
            for (; !over; ++sets)
            {
                const auto& image = images[(size_t) (sets % 2)];
                effect.dispatch (vst2::effSetChunk, 0, (std::intptr_t) image.size(), (void*) image.data());
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    const auto save = [&]
    {
        while (!over)
        {
            const auto image = getChunk();
            const std::vector copied (image.begin(), image.end());

            // The host writes the image out slowly, while the other thread saves.
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
            const std::vector elsewhere (image.size(), '\x5a');
            changed += !std::ranges::equal (image, copied) + (elsewhere.back() != '\x5a');
            ++gets;
        }
    };
    {
        std::jthread one (save), two (save);
        for (const auto end = Clock::now() + misuseTime; Clock::now() < end || gets < 20 || sets < 10;)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        over = true;
    }
    setter.join();

    EXPECT_EQ (changed, 0) << "of " << gets << " images";
}

// Hosts bypass and choose the precision from whatever thread their user's click lands on, while audio runs and other
// threads suspend and resume.
TEST (CarelessHostThreads, BypassAndPrecisionFromOtherThreadsNeverMeetAProcessCall)
{
    const Vst2Effect effect;
    effect.start (sampleRate, 256);

    std::atomic<bool> over = false;
    std::atomic<long> bypasses = 0, resumes = 0;
    std::jthread clicks (
        [&]
        {
            for (std::mt19937 random (19); !over; ++bypasses)
            {
                effect.dispatch (vst2::effSetBypass, 0, random() % 2);
                effect.dispatch (vst2::effSetProcessPrecision, 0, random() % 2);
            }
        });
    std::jthread mains (
        [&]
        {
            for (int on = 0; !over; ++resumes, on = 1 - on)
            {
                effect.dispatch (vst2::effMainsChanged, 0, on);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    std::mt19937 random (20);
    Block block (256);
    long blocks = 0, nonFinite = 0;
    for (const auto end = Clock::now() + misuseTime; Clock::now() < end || resumes < 10 || bypasses <= 10; ++blocks)
    {
        block.fillInputs (random);
        block.pointAtOwnBuffers();
        effect.process (block.inputs.data(), block.outputs.data(), block.frames());
        nonFinite += countNonFinite (block.output (0)) + countNonFinite (block.output (1));
    }
    over = true;
    clicks.join();
    mains.join();
    EXPECT_EQ (nonFinite, 0);
    EXPECT_GT (bypasses, 10);

    // The last bypass that another thread sent is the one that the next blocks obey: the input as it is.
    std::jthread ([&] { effect.dispatch (vst2::effSetBypass, 0, 1); }).join();
    effect.start (sampleRate, 256);
    double largestDifference = 0.0;
    for (int round = 0; round < 40; ++round)
    {
        block.fillInputs (random);
        block.pointAtOwnBuffers();
        effect.process (block.inputs.data(), block.outputs.data(), block.frames());
        if (round >= 20)
            for (int channel = 0; channel < 2; ++channel)
                largestDifference = std::max (largestDifference, maxDifference (toSignal (block.output (channel)),
                                                                                toSignal (block.input (channel))));
    }
    EXPECT_LT (largestDifference, 1e-6);

    std::jthread ([&] { effect.dispatch (vst2::effSetBypass, 0, 0); }).join();
    EXPECT_TRUE (playsSound (effect, 256));
}

namespace
{
/** Plays blocks of odd lengths, some of no frames, with the outputs shared or missing, and counts the samples that
    come out not finite. */
long playWithSharedOutputs (const Vst2Effect& effect, std::mt19937& random, Clock::duration time)
{
    constexpr std::array lengths { 0, 0, 1, 7, 513, 4097 };
    Block block (4097);
    long nonFinite = 0;
    for (const auto end = Clock::now() + time; Clock::now() < end;)
    {
        block.fillInputs (random);
        block.pointAtOwnBuffers();
        const int frames = lengths[random() % lengths.size()];
        switch (random() % 3)
        {
            case 0: block.outputs[1] = block.outputs[0]; break;
            case 1: block.outputs[1] = nullptr; break;
            default: break;
        }
        effect.process (block.inputs.data(), block.outputs.data(), frames);
        nonFinite +=
            std::count_if (block.outputs[0], block.outputs[0] + frames, [] (float x) { return !std::isfinite (x); });
    }
    return nonFinite;
}
} // namespace

// JUCE's wrapper makes scratch of twice the announced block size in the middle of a call whose outputs are shared, and
// keeps it for later calls.
TEST (CarelessHost, AnyAnnouncedBlockSizeServesCallsOfAnyLengthAndOutputs)
{
    constexpr std::array<std::intptr_t, 7> announced {
        -1, 0, 1, 8193, 65536, std::numeric_limits<int>::max(), std::numeric_limits<std::intptr_t>::max()
    };
    const Vst2Effect effect;
    std::mt19937 random (21);
    for (const auto size : announced)
    {
        effect.dispatch (vst2::effMainsChanged, 0, 0);
        effect.dispatch (vst2::effSetSampleRate, 0, 0, nullptr, sampleRate);
        effect.dispatch (vst2::effSetBlockSize, 0, size);
        effect.dispatch (vst2::effMainsChanged, 0, 1);
        EXPECT_EQ (playWithSharedOutputs (effect, random, std::chrono::milliseconds (500)), 0) << size;

        // A block size resent while resumed is served the same way.
        effect.dispatch (vst2::effSetBlockSize, 0, size);
        EXPECT_EQ (playWithSharedOutputs (effect, random, std::chrono::milliseconds (200)), 0) << size;
        EXPECT_TRUE (playsSound (effect, 512)) << size;
    }
}

namespace
{
/** Moves the shaping of the first slot, which reshapes its response on the plug-in's message thread. */
void moveTheFirstSlot (const Vst2Effect& effect, float value)
{
    const auto indices = shapingOfTheFirstSlot (effect);
    ASSERT_EQ (indices.size(), 3u);
    for (const int index : indices)
        effect.setParameter (index, value);
}

/** What the effect plays for the same noise after a reset, with both pairs of inputs. */
std::vector<float> soundAfterAReset (const Vst2Effect& effect)
{
    effect.dispatch (vst2::effMainsChanged, 0, 0);
    effect.dispatch (vst2::effMainsChanged, 0, 1);
    Block block (4800);
    std::mt19937 random (22);
    for (int round = 0; round < 3; ++round)
    {
        block.fillInputs (random);
        block.pointAtOwnBuffers();
        effect.process (block.inputs.data(), block.outputs.data(), block.frames());
    }
    return block.output (0);
}
} // namespace

// A rate that is no number, or far from any that a session runs at, would have the shaping of every response throw on
// the plug-in's message thread. It is refused, and the effect plays on at the last rate it could play.
TEST (CarelessHostThreads, RatesThatCannotBePlayedAreRefusedAndTheLastGoodOneStays)
{
    constexpr std::array refused { 1e9f,
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN(),
                                   0.0f,
                                   -48000.0f,
                                   1.0f,
                                   7999.0f,
                                   768001.0f };
    const Vst2Effect effect, careful;
    effect.start (sampleRate, 512);
    careful.start (sampleRate, 512);
    ASSERT_TRUE (playsSound (effect, 512));

    for (const float rate : refused)
    {
        effect.dispatch (vst2::effSetSampleRate, 0, 0, nullptr, rate);
        effect.dispatch (vst2::effMainsChanged, 0, 0);
        effect.dispatch (vst2::effMainsChanged, 0, 1);
        moveTheFirstSlot (effect, 0.4f);
        moveTheFirstSlot (careful, 0.4f);

        // The plug-in's message thread takes the host's changes in on a timer.
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        const auto heard = soundAfterAReset (effect);
        EXPECT_EQ (countNonFinite (heard), 0) << rate;
        EXPECT_LT (maxDifference (toSignal (heard), toSignal (soundAfterAReset (careful))), 1e-6) << rate;
        EXPECT_GT (rms (toSignal (heard)), 1e-3) << rate;
    }

    // The ends of what is supported play.
    for (const float rate : { 8000.0f, 768000.0f })
    {
        effect.start (rate, 512);
        moveTheFirstSlot (effect, 0.6f);
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        EXPECT_TRUE (playsSound (effect, 512)) << rate;
    }
}

// A host may save from many threads at once: a thread of its own per session, an autosave, the user's save.
TEST (CarelessHostThreads, ManyThreadsThatGetStateAtOnceEachKeepTheirImage)
{
    const Vst2Effect effect;
    effect.start (sampleRate, 256);

    // Each image differs from the one before in a value, so that a copy that changes hands shows it.
    std::atomic<bool> over = false, done = false;
    std::jthread mover (
        [&]
        {
            for (std::mt19937 random (23); !done;)
            {
                effect.setParameter (0, (float) (random() % 1000) / 1000.0f);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    std::atomic<long> gets = 0, changed = 0;
    const auto save = [&]
    {
        while (!over)
        {
            const auto image = imageOf (effect);
            const std::vector copied (image.begin(), image.end());
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            const std::vector elsewhere (image.size(), '\x5a');
            changed += !std::ranges::equal (image, copied) + (elsewhere.back() != '\x5a');
            ++gets;
        }
    };
    {
        // Threads that end leave their images to threads that come later.
        std::vector<std::jthread> savers;
        for (int round = 0; round < 3; ++round)
        {
            savers.clear();
            over = false;
            for (int thread = 0; thread < 12; ++thread)
                savers.emplace_back (save);
            for (const auto end = Clock::now() + std::chrono::seconds (1);
                 Clock::now() < end || gets < 24 * (round + 1);)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            over = true;
        }
    }
    done = true;

    EXPECT_EQ (changed, 0) << "of " << gets << " images";
}

// JUCE would make a set of as many channels as an arrangement of an unknown type names: 2^31-1 of them take seconds and
// hundreds of megabytes.
TEST (CarelessHost, ArrangementsOfImpossibleChannelCountsAreRefusedAtOnce)
{
    const Vst2Effect effect;
    effect.start (sampleRate, 256);
    vst2::MvlSpeakerArrangement stereo {}, huge {}, negative {};
    stereo.type = 1, stereo.numChannels = 2;
    huge.type = std::numeric_limits<int>::max(), huge.numChannels = std::numeric_limits<int>::max();
    negative.type = -1, negative.numChannels = -5;

    for (const auto& [in, out] : { std::pair (&huge, &stereo), { &stereo, &huge }, { &negative, &stereo } })
    {
        const AllocationGuard heap;
        EXPECT_EQ (effect.dispatch (vst2::effSetSpeakerArrangement, 0, (std::intptr_t) in, out), 0);
        EXPECT_EQ (heap.count(), 0);
    }
    EXPECT_TRUE (playsSound (effect, 256));
}
