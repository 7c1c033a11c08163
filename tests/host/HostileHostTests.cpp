#include "host/HostedPlugin.h"

#include "processor/MvlProcessor.h"
#include "support/AllocationGuard.h"
#include "support/Folders.h"
#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"
#include "support/WaitGuard.h"

#include <gtest/gtest.h>

#include <future>
#include <numeric>
#include <random>
#include <set>
#include <thread>

using namespace test;
using dsp1d::ABuffer;
using dsp1d::DumpObj;

namespace
{
constexpr double referenceRate = 48000.0;

/** Three cabinets, the room, a matched tone and an EQ band: something in every part of the state. */
juce::MemoryBlock makeRichState()
{
    MvlProcessor processor;
    processor.prepareToPlay (referenceRate, 512);

    int slot = 0;
    for (const auto* name : { "4x12 Vintage", "2x12 Chime", "1x15 Bass" })
        EXPECT_TRUE (
            processor.getController().loadCabinetIr (slot++, juce::File (buildPath ("dist/Factory/") + name + ".wav")));

    ABuffer<float> audio (1, 16384);
    std::ranges::copy (noise (audio.length(), 1), audio[0]);
    processor.getEqMatcher().setSourceFromAudio (audio, referenceRate);
    std::ranges::copy (noise (audio.length(), 2), audio[0]);
    processor.getEqMatcher().setTargetFromAudio (audio, referenceRate);

    const std::map<juce::String, double> settings { { "Room Enabled", 1.0 },    { "Room", 0.3 },
                                                    { "EQMatch Enabled", 1.0 }, { "EQ Bypass", 0.0 },
                                                    { "EQ Band1 Used", 1.0 },   { "EQ Band1 Gain", 0.6 },
                                                    { "Cab IR1 Position", 0.4 } };
    for (int index = 0; const auto param = processor.getParam (index); ++index)
        if (const auto found = settings.find (param->getName()); found != settings.end())
            param->setNormalised (found->second);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

/** The right output for noise that follows as long a silence, at the reference rate, in the blocks of a host. */
Signal soundOf (juce::AudioProcessor& processor)
{
    constexpr int blockSize = 512, length = 9600;
    processor.releaseResources();
    processor.setProcessingPrecision (juce::AudioProcessor::doublePrecision);
    processor.prepareToPlay (referenceRate, blockSize);

    const std::array input { noise (length, 1, 0.3), noise (length, 2, 0.3) };
    Signal right;
    juce::MidiBuffer midi;
    for (const bool quiet : { true, false })
    {
        for (int start = 0; start < length; start += blockSize)
        {
            const auto count = std::min (blockSize, length - start);
            juce::AudioBuffer<double> block (std::max (processor.getTotalNumInputChannels(), 2), count);
            block.clear();
            for (int channel = 0; channel < 2 && !quiet; ++channel)
                std::copy_n (input[(size_t) channel].begin() + start, count, block.getWritePointer (channel));

            processor.processBlock (block, midi);
            if (!quiet)
                right.insert (right.end(), block.getReadPointer (1), block.getReadPointer (1) + count);
        }
    }
    return right;
}

/** Notes which parameters its listener has been told of. */
struct Hearing final : dsp1d::AParam::Listener
{
    void parameterChanged (dsp1d::AParam* param) override { heard.insert (param); }
    std::set<dsp1d::AParam*> heard;
};

class HostileHostTest : public testing::Test
{
protected:
    explicit HostileHostTest (Format formatToLoad) : format (formatToLoad) { plugin.loadStateImage (goodState); }

    int below (int limit) { return std::uniform_int_distribution (0, limit - 1) (random); }

    template <typename T>
    T oneOf (std::initializer_list<T> choices)
    {
        return choices.begin()[below ((int) choices.size())];
    }

    /** Moves parameters in a shuffled order that comes round to each of them before any is moved again. */
    void automate (int count)
    {
        const auto& parameters = target->getParameters();
        for (int i = 0; i < count; ++i)
        {
            if (deck.empty())
            {
                deck.resize ((size_t) parameters.size());
                std::iota (deck.begin(), deck.end(), 0);
                std::ranges::shuffle (deck, random);
            }
            parameters[deck.back()]->setValue (
                oneOf ({ 0.0f, 1.0f, (float) below (1000) / 1000.0f, (float) below (1000) / 1000.0f }));
            deck.pop_back();
            ++moves;
        }
    }

    template <typename Sample>
    void playBlockAs (int length)
    {
        juce::AudioBuffer<Sample> block (target->getTotalNumInputChannels(), length);
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            std::ranges::copy (noise (length, (unsigned) below (1000)), block.getWritePointer (channel));
        if (length > 0 && below (20) == 0)
            block.setSample (0, below (length), oneOf<Sample> ({ NAN, INFINITY, 1e30f, 1e-40f }));

        {
            const AllocationGuard heap;
            const WaitGuard waiting;
            target->processBlock (block, midi);
            heapCalls += heap.count();
            waits += waiting.count();
        }

        // A wrapper that is bypassed passes the input as it is, without asking the plug-in.
        if (const auto* bypass = target->getBypassParameter(); bypass == nullptr || bypass->getValue() < 0.5f)
            for (int channel = 0; channel < 2; ++channel)
                nonFiniteSamples +=
                    std::count_if (block.getReadPointer (channel), block.getReadPointer (channel) + length,
                                   [] (Sample x) { return !std::isfinite (x); });
    }

    void playBlock (int length)
    {
        target->isUsingDoublePrecision() ? playBlockAs<double> (length) : playBlockAs<float> (length);
    }

    void playAtEveryRate()
    {
        for (size_t round = 0; round < 14; ++round)
        {
            // VST2 has no way to switch a bus off.
            if (format == Format::vst3 && below (2) == 0)
            {
                target->releaseResources();
                ASSERT_TRUE (target->getBus (true, 1)->enable (below (2) == 0));
            }

            constexpr std::array rates { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
            const auto maxBlockSize = oneOf ({ 1, 63, 512, 1025, 8192 });
            target->setProcessingPrecision (
                oneOf ({ juce::AudioProcessor::singlePrecision, juce::AudioProcessor::doublePrecision }));
            target->prepareToPlay (rates[round % rates.size()], maxBlockSize);

            for (int block = 0; block < 30; ++block)
            {
                automate (40);
                playBlock (oneOf ({ 0, 1, maxBlockSize, below (maxBlockSize), below (maxBlockSize) }));
            }
        }
    }

    static Signal soundOf (HostedPlugin& hosted)
    {
        hosted->releaseResources();
        hosted.prepare (referenceRate, 512);
        hosted.process ({ Signal (9600), Signal (9600) });
        return hosted.process ({ noise (9600, 1, 0.3), noise (9600, 2, 0.3) })[1];
    }

    void expectAGoodStateRestoresTheSound()
    {
        EXPECT_EQ (nonFiniteSamples, 0);

        // Changes that the host has queued would otherwise arrive after the state. JUCE's VST3 host queues one made
        // off its message thread twice: for the processor, which the next block takes, and for the edit controller,
        // which takes it at the host's next call of the state; a change made on the message thread reaches the
        // controller at once. The controller of a plug-in that is not playing passes what it is told on to the
        // processor, so the audio thread's last move of the bypass would come after the one made here: a call of the
        // state hands it over first.
        (void) plugin.saveState();
        plugin->getBypassParameter()->setValue (0.0f);
        playBlock (1);
        plugin.loadStateImage (goodState);

        HostedPlugin fresh (format);
        fresh.loadStateImage (goodState);
        const auto expected = soundOf (fresh);
        EXPECT_GT (rms (expected), 0.01);
        EXPECT_LT (maxDifference (soundOf (plugin), expected), 1e-4);
    }

    void loadDamagedStates (int count)
    {
        plugin.prepare (referenceRate, 128);
        for (int round = 0; round < count; ++round)
        {
            plugin.loadStateImage (damagedState());
            playBlock (128);
            ASSERT_EQ (nonFiniteSamples, 0) << "in round " << round;
        }
        expectAGoodStateRestoresTheSound();
    }

    void replaceAValue (DumpObj&);
    juce::MemoryBlock damagedState();

    const Format format;
    const juce::MemoryBlock goodState = makeRichState();
    HostedPlugin plugin { format };
    juce::AudioProcessor* target = plugin.operator->();
    std::mt19937 random { 1964 };
    juce::MidiBuffer midi;
    std::vector<int> deck;
    long moves = 0, heapCalls = 0, waits = 0, nonFiniteSamples = 0;
};

struct HostileHost : HostileHostTest, testing::WithParamInterface<Format>
{
    HostileHost() : HostileHostTest (GetParam()) {}
};

// ThreadSanitizer runs these too.
using HostileHostThreads = HostileHost;

struct MoreDamagedStates : HostileHostTest, testing::WithParamInterface<unsigned>
{
    MoreDamagedStates() : HostileHostTest (Format::vst2) {}
};

/** Goes down into nested containers more often than not, since that is where the bulk of the parsing is. */
void HostileHostTest::replaceAValue (DumpObj& state)
{
    std::vector<juce::String> keys, nested;
    for (const auto& key : state.getKeys())
        (state.getEntry (key).typeName.contains ("DumpObj") ? nested : keys).push_back (key);

    const auto pick = [this] (const auto& from) { return from[(size_t) below ((int) from.size())]; };
    if (!nested.empty() && (keys.empty() || below (5) != 0))
    {
        const auto key = pick (nested);
        if (below (12) == 0)
            return state.setDumpObj (key, {});

        if (state.hasDumpObj (key))
        {
            auto child = state.getObject (key);
            replaceAValue (child);
            return state.setDumpObj (key, child);
        }

        auto children = state.get<miniwl::MArray<DumpObj>> (key);
        if (below (12) == 0)
            children.resize (below (12));
        else if (children.size() > 0)
            replaceAValue (children[below (children.size())]);
        return state.set (key, children);
    }

    if (keys.empty())
        return;

    const auto key = pick (keys);
    const auto number = oneOf<double> ({ NAN, INFINITY, -INFINITY, 0.0, -1.0, 1e-30, 3.0, 1e9, 1e38 });
    if (state.has<double> (key))
        state.set (key, number);
    else if (state.has<float> (key))
        state.set (key, (float) number);
    else if (state.has<ABuffer<float>> (key))
    {
        auto buffer = below (2) == 0 ? state.get<ABuffer<float>> (key)
                                     : ABuffer<float> (below (5), oneOf ({ 0, 1, 2, 2049, 5000 }));
        buffer.slice (0, std::min (buffer.length(), oneOf ({ 1, 5000 }))).fill ((float) number);
        state.setFloatBuffer (key, buffer);
    }
    else
        state.setString (key, oneOf ({ "", "../..", "/dev/zero", "{\"preset_file\":[]}" }));
}

juce::MemoryBlock HostileHostTest::damagedState()
{
    if (below (3) != 0)
    {
        DumpObj state (goodState.getData(), (int) goodState.getSize());
        for (int count = 1 + below (3); count > 0; --count)
            replaceAValue (state);
        return state.toMemoryBlock();
    }

    // Exchanging two bytes keeps every sum that covers both. Sizes, offsets and shapes stand close to these words.
    auto image = goodState;
    const std::string_view bytes (image.begin(), image.getSize());
    const auto word = bytes.find (oneOf ({ "NEXT", "KEYS", "ABuffer", "MArray" }), (size_t) below ((int) bytes.size()));
    const auto at = std::clamp<size_t> (word, 12, bytes.size() - 64) - 8 + (size_t) below (40);
    std::swap (image[at], image[at + 1 + (size_t) below (3)]);
    return image;
}
} // namespace

INSTANTIATE_TEST_SUITE_P (, HostileHost, testing::Values (Format::vst2, Format::vst3),
                          testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P (, HostileHostThreads, testing::Values (Format::vst2, Format::vst3),
                          testing::PrintToStringParamName());
INSTANTIATE_TEST_SUITE_P (, MoreDamagedStates, testing::Range (1u, 10u));

TEST_P (HostileHost, AnyRateBlockSizeAndAutomationPlays)
{
    // The VST3 wrapper adds a bypass of its own.
    ASSERT_EQ (target->getParameters().size(), format == Format::vst2 ? 340 : 341);
    playAtEveryRate();
    EXPECT_GT (moves, 340 * 10);
    expectAGoodStateRestoresTheSound();
}

// JUCE's wrappers allocate on their own account (the VST3 one copies a vector in every block) and take their callback
// lock, so the counts are taken on the processor without them.
TEST_P (HostileHost, AnyRateBlockSizeAndAutomationNeitherAllocatesNorWaits)
{
    MvlProcessor processor;
    processor.setStateInformation (goodState.getData(), (int) goodState.getSize());
    target = &processor;
    playAtEveryRate();
    EXPECT_EQ (heapCalls, 0);
    EXPECT_EQ (waits, 0);
    EXPECT_EQ (nonFiniteSamples, 0);
}

// A host prepares, saves and loads on threads of its own, and moves parameters from yet another; none of it may make
// the audio thread wait or allocate.
TEST_P (HostileHostThreads, AudioNeverWaitsForStateCallsOnOtherThreads)
{
    MvlProcessor processor;
    processor.setStateInformation (goodState.getData(), (int) goodState.getSize());
    processor.prepareToPlay (referenceRate, 256);
    target = &processor;

    std::atomic<bool> over = false;
    std::jthread host (
        [&]
        {
            std::mt19937 hostRandom (7);
            for (int round = 0; round < 12; ++round)
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                processor.setStateInformation (state.getData(), (int) state.getSize());
                if (round % 4 == 3)
                    processor.prepareToPlay (referenceRate, 256);
                processor.setStateInformation (goodState.getData(), (int) goodState.getSize());
            }
            over = true;
        });
    std::jthread automation (
        [&]
        {
            const auto& parameters = processor.getParameters();
            for (std::mt19937 hostRandom (8); !over; std::this_thread::sleep_for (std::chrono::microseconds (200)))
                parameters[(int) (hostRandom() % (unsigned) parameters.size())]->setValue ((float) (hostRandom() % 1001)
                                                                                           / 1000.0f);
        });

    for (int block = 0; !over; ++block)
    {
        ASSERT_LT (block, 1000000);
        playBlock (256);
    }
    EXPECT_EQ (heapCalls, 0);
    EXPECT_EQ (waits, 0);
    EXPECT_EQ (nonFiniteSamples, 0);
}

TEST_P (HostileHostThreads, StateIsSavedAndLoadedWhileAutomatedAudioRuns)
{
    plugin.prepare (referenceRate, 256);
    const auto hostState = plugin.saveState();

    std::atomic<int> roundsDone = 0;
    auto stateCalls = std::async (std::launch::async,
                                  [&]
                                  {
                                      for (int round = 0; round < 10; ++round)
                                      {
                                          plugin.loadState (plugin.saveState());
                                          plugin.loadState (hostState);
                                          ++roundsDone;
                                      }
                                  });
    const auto isOver = [] (auto& work)
    { return work.wait_for (std::chrono::seconds (0)) == std::future_status::ready; };

    auto audio = std::async (std::launch::async,
                             [&]
                             {
                                 while (!isOver (stateCalls))
                                 {
                                     automate (2);
                                     playBlock (256);
                                     std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                 }
                             });

    // Each round of state calls must end within four minutes of the one before, however slowly the build runs. A call
    // that never returns fails here; the message thread is served a while longer, as the calls may wait for it.
    bool stuck = false;
    for (int seen = 0; !isOver (audio) && !stuck; seen = roundsDone)
        stuck = !pumpUntil ([&] { return isOver (audio) || roundsDone != seen; }, std::chrono::seconds (240));

    if (stuck)
    {
        ADD_FAILURE() << "a round of state calls did not end; " << roundsDone << " of 10 did";
        (void) pumpUntil ([&] { return isOver (audio); }, std::chrono::seconds (120));
        return;
    }

    expectAGoodStateRestoresTheSound();
}

// A host that moves the bypass from its audio thread hands the move to the edit controller later, on its message
// thread or at its next call of the state. A state restored after that must still sound as the state.
TEST_P (HostileHostThreads, AGoodStateRestoresTheSoundAfterTheAudioThreadHasBypassed)
{
    plugin.prepare (referenceRate, 256);
    std::async (std::launch::async,
                [&]
                {
                    target->getBypassParameter()->setValue (1.0f);
                    playBlock (256);
                })
        .wait();
    expectAGoodStateRestoresTheSound();
}

// The listeners of a parameter hear of the host's changes on the message thread, a little later, and one that sets
// up the sound from its parameter (as the slots' stereo mode does) plays the value it heard until then. A state that
// comes meanwhile finds the value that the host has just put back already there, and must sound as the state all the
// same. The message thread here is the test's, which delivers nothing unless it is pumped.
TEST (HostAutomation, AStateLoadedBeforeTheHostsChangesReachTheListenersSoundsAsTheState)
{
    const auto state = makeRichState();
    MvlProcessor fresh;
    fresh.setStateInformation (state.getData(), (int) state.getSize());

    MvlProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    Hearing hearing;
    hearing.listenToAll (processor.getParams());

    // The host's values count as echoes of the plug-in's own changes for 50 ms after them, and are ignored.
    std::this_thread::sleep_for (std::chrono::milliseconds (60));

    const auto& parameters = processor.getParameters();
    std::vector<float> stored;
    size_t moved = 0;
    for (auto* parameter : parameters)
    {
        stored.push_back (parameter->getValue());
        parameter->setValue (stored.back() < 0.5f ? 1.0f : 0.0f);
        moved += parameter->getValue() != stored.back() ? 1 : 0;
    }
    ASSERT_EQ (moved, parameters.size());
    ASSERT_TRUE (pumpUntil ([&] { return hearing.heard.size() == moved; }));

    for (int index = 0; index < parameters.size(); ++index)
        parameters[index]->setValue (stored[(size_t) index]);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_LT (maxDifference (soundOf (processor), soundOf (fresh)), 1e-4);
}

TEST_P (HostileHost, DamagedStatesDoNoHarm)
{
    loadDamagedStates (100);
}

// Both formats hand the image to the same code, and the VST3 host takes far longer to wrap it. So the rest of the two
// thousand go through VST2, in batches that can run side by side.
TEST_P (MoreDamagedStates, DoNoHarm)
{
    random.seed (GetParam());
    loadDamagedStates (200);
}

TEST_P (HostileHost, ADataFolderThatCannotBeWrittenStopsNothing)
{
    plugin.prepare (referenceRate, 128);
    {
        // Unlike permissions, this also stops the superuser.
        const ScopedEnvironment readOnly ("XDG_CONFIG_HOME", "/proc/self");
        expectAGoodStateRestoresTheSound();
    }

    const TemporaryDataFolder data;
    ASSERT_TRUE (juce::File (buildPath ("dist/Factory")).copyDirectoryTo (data.dataFile ("Factory")));
    const ScopedFileSizeLimit fullDisk (0);
    expectAGoodStateRestoresTheSound();
}
