/*
 * Sends blocks of sound through a small test plug-in and compares what comes out with what went
 * in. The plug-in passes its main input through and notes in its calls where each piece of a block
 * starts and how long it is, which makes the splitting visible. Sound passes only after a prepare
 * that succeeded; before that, or while one is running, the block comes back silent.
 */
#include "framework/TestPlugin.h"
#include "support/AllocationGuard.h"

#include <gmock/gmock.h>

#include <thread>

namespace
{
using test::TestPlugin;
using testing::ElementsAre;
using Call = TestPlugin::Call;

// At any one index the channels differ by 0.1, and within a channel each sample is 0.0001 above
// the last, so swapped channels and shifted pieces both show. No sample is 0, which lets silence
// be told from sound. A length of 0 gives an empty block.
template <typename Sample = float>
juce::AudioBuffer<Sample> makeRamp (int numChannels, int length)
{
    juce::AudioBuffer<Sample> buffer (numChannels, length);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < length; ++i)
            buffer.setSample (channel, i, static_cast<Sample> (0.1 * (channel + 1) + 1e-4 * i));

    return buffer;
}

bool passesSound (TestPlugin& plugin)
{
    auto buffer = makeRamp (2, 16);
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    // The ramp holds no zeros, so a peak of 0 means the block was cleared. A block that does pass
    // adds a piece of 16 samples to the plug-in's calls.
    return buffer.getMagnitude (0, 16) > 0.0f;
}

template <typename Sample>
void expectCleanPassThrough (int preparedSize)
{
    TestPlugin plugin;
    plugin.prepareToPlay (48000, preparedSize);
    auto buffer = makeRamp<Sample> (3, 2500), expected = makeRamp<Sample> (3, 2500);
    juce::MidiBuffer midi;

    // The two bad samples lie far apart so that they fall into different pieces of the block. Each
    // must become 0 with its neighbours untouched, and the third channel, for which the plug-in
    // has no output, must be cleared.
    buffer.setSample (0, 7, NAN);
    buffer.setSample (1, 2400, INFINITY);
    expected.setSample (0, 7, 0);
    expected.setSample (1, 2400, 0);
    expected.clear (2, 0, 2500);

    // Begins after the prepare, which may allocate; the processing may not.
    const test::AllocationGuard guard;
    plugin.processBlock (buffer, midi);
    EXPECT_EQ (guard.count(), 0);

    for (int channel = 0; channel < 3; ++channel)
        EXPECT_TRUE (std::equal (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + 2500,
                                 expected.getReadPointer (channel)));
}

TEST (APluginAudio, PassesFiniteSamplesExactlyEvenInBlocksLongerThanAnnounced)
{
    for (const int preparedSize : { 4096, 256 })
    {
        expectCleanPassThrough<float> (preparedSize);
        expectCleanPassThrough<double> (preparedSize);
    }
}

// A host may hand over a null pointer for a channel it has no buffer for, the side-chain's or a main one.
TEST (APluginAudio, ANullChannelIsSkippedAndTheOthersPlay)
{
    TestPlugin plugin;
    ASSERT_TRUE (plugin.enableAllBuses());
    plugin.prepareToPlay (48000, 64);
    juce::MidiBuffer midi;
    const auto ramp = makeRamp (4, 200);

    for (const int nullChannel : { 0, 1, 2, 3 })
    {
        // A fresh copy for each round. The block below borrows its channel memory instead of
        // owning any, so the result can be read from storage afterwards.
        auto storage = ramp;
        std::array<float*, 4> pointers;
        std::copy_n (storage.getArrayOfWritePointers(), 4, pointers.begin());
        // The block of 200 samples is longer than the 64 prepared for, so the missing channel has
        // to be skipped in each piece and not just at the start.
        pointers[(size_t) nullChannel] = nullptr;
        juce::AudioBuffer<float> block (pointers.data(), 4, 200);
        plugin.processBlock (block, midi);

        // The plug-in passes its main input through.
        for (int channel = 0; channel < 2; ++channel)
        {
            if (channel == nullChannel)
                continue;
            EXPECT_TRUE (std::equal (ramp.getReadPointer (channel), ramp.getReadPointer (channel) + 200,
                                     storage.getReadPointer (channel)))
                << "channel " << channel << " beside null channel " << nullChannel;
        }
    }

    // Before any prepare the block is cleared, all but the channels that are not there.
    TestPlugin unprepared;
    // The braces set all four pointers to null. There is nothing to compare afterwards: the test
    // passes if the call returns.
    std::array<double*, 4> none {};
    juce::AudioBuffer<double> nothing (none.data(), 4, 100);
    unprepared.processBlock (nothing, midi);
}

TEST (APluginAudio, SplitsBlocksAtConsecutivePositions)
{
    TestPlugin plugin;
    plugin.prepareToPlay (48000, 4096);
    auto buffer = makeRamp (2, 2500), empty = makeRamp (2, 0);
    // An event that must not split the block, since this plug-in was built without the flag the
    // MIDI test passes to its constructor.
    juce::MidiBuffer ignored (juce::MidiMessage::controllerEvent (1, 7, 1));

    plugin.processBlockBypassed (buffer, ignored);
    EXPECT_TRUE (plugin.isHostBypassed());
    plugin.processBlock (empty, ignored);
    EXPECT_TRUE (passesSound (plugin));
    EXPECT_FALSE (plugin.isHostBypassed());
    // 2500 samples become 1024 + 1024 + 452 although 4096 were announced. Bypassed blocks are
    // counted as well, the empty one adds nothing, and the next block goes on at 2500.
    EXPECT_THAT (plugin.calls, ElementsAre (Call (0, 1024), Call (1024, 1024), Call (2048, 452), Call (2500, 16)));
}

TEST (APluginAudio, MidiSplitsTheBlockAndReachesLearntParameters)
{
    TestPlugin plugin (true);
    plugin.prepareToPlay (48000, 256);
    auto buffer = makeRamp (2, 300), empty = makeRamp (2, 0);

    plugin.setMidiLearnTarget (1);
    juce::MidiBuffer midi (juce::MidiMessage::controllerEvent (1, 7, 0));
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 0);
    // Learning works even in a block without samples. The pitch wheel comes last and is the event
    // that stays learnt, which is why controller 7 arrives as an ordinary message further down.
    plugin.processBlock (empty, midi);
    plugin.setMidiLearnTarget (-1);

    midi.clear();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 100);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 100);
    // Lies far beyond the 300 samples and is moved to the last one, 299, instead of being lost.
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 5000);
    plugin.processBlock (buffer, midi);

    EXPECT_EQ (plugin.midiValue, 1.0f);
    // The second number is a length or a marker for an event. The events at 100 cut the block
    // there, and the piece after them ends at 256, counted from the start of the block and not
    // from the event. The late event then leaves a last piece of one sample.
    EXPECT_THAT (plugin.calls,
                 ElementsAre (Call (0, 100), Call (100, TestPlugin::midiMessage), Call (100, TestPlugin::midiParam),
                              Call (100, 156), Call (256, 43), Call (299, TestPlugin::midiMessage), Call (299, 1)));
}

TEST (APluginAudio, AcceptsTheLayoutsItWasGivenByTheirChannelCountsOnly)
{
    using Set = juce::AudioChannelSet;
    const auto disabled = Set::disabled(), mono = Set::mono(), stereo = Set::stereo();

    // Given stereo in and out, once with a stereo side-chain and once without one.
    struct Case
    {
        juce::Array<Set> inputs, outputs;
        // Channel counts decide and not the kind of layout, so two discrete channels pass for
        // stereo. The side-chain may be absent or disabled, but may not have a different count,
        // and an additional output bus is refused.
        bool supported;
    };
    const Case cases[] = {
        { { stereo, disabled }, { stereo }, true },
        { { stereo, stereo }, { stereo }, true },
        { { stereo }, { stereo }, true },
        { { Set::createLCR(), disabled }, { stereo }, false },
        { { mono, disabled }, { stereo }, false },
        { { stereo, mono }, { stereo }, false },
        { { stereo, disabled }, { mono }, false },
        { { stereo, disabled }, { stereo, stereo }, false },
        { { Set::discreteChannels (2) }, { Set::discreteChannels (2) }, true },
    };

    const TestPlugin plugin;

    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = cases[i].inputs;
        layout.outputBuses = cases[i].outputs;
        EXPECT_EQ (plugin.isBusesLayoutSupported (layout), cases[i].supported) << "case " << i;
    }
}

TEST (APluginAudio, PreparesOnlyWhatChanged)
{
    TestPlugin plugin;
    dsp1d::AParam::AudioThreadListener poller;
    poller.addParam (plugin.hidden);
    // Uses up the report each newly added parameter gets, so that the next one can come only from
    // the prepare.
    poller.pollChanges();

    // A rate of 0 prepares nothing and does not count in the numbers below.
    plugin.prepareToPlay (0, 512);
    EXPECT_FALSE (passesSound (plugin));
    plugin.prepareToPlay (48000, 512);
    EXPECT_TRUE (poller.pollChanges());
    // The same rate and size again: the plug-in is reset but not prepared, hence one prepare and
    // two resets.
    plugin.prepareToPlay (48000, 512);
    EXPECT_EQ (std::pair (plugin.numPrepares, plugin.numResets), std::pair (1, 2));
}

TEST (APluginAudio, AFailedPrepareGivesSilenceUntilTheNext)
{
    TestPlugin plugin;
    plugin.onPrepare = [] { throw std::bad_alloc(); };
    plugin.prepareToPlay (48000, 512);
    EXPECT_FALSE (passesSound (plugin));

    plugin.onPrepare = [] {};
    // Rate and size are those of the failed attempt. They must not be taken for already prepared,
    // or the plug-in would stay silent.
    plugin.prepareToPlay (48000, 512);
    EXPECT_TRUE (passesSound (plugin));
}

TEST (APluginAudio, ALayoutChangePreparesAtThePreparedRate)
{
    TestPlugin plugin;
    plugin.prepareToPlay (96000, 512);
    EXPECT_EQ (plugin.dspInputs, 2);

    // Switching on the side-chain prepares anew without a call to prepareToPlay, so the rate must
    // be remembered from the earlier one.
    ASSERT_TRUE (plugin.enableAllBuses());
    EXPECT_EQ (plugin.dspInputs, 4);
    EXPECT_EQ (plugin.dspRate, 96000);

    auto mono = plugin.getBusesLayout();
    mono.inputBuses.set (0, juce::AudioChannelSet::mono());
    EXPECT_FALSE (plugin.checkBusesLayoutSupported (mono));
    EXPECT_TRUE (plugin.disableNonMainBuses());
}

TEST (APluginAudioThreads, ABlockThatMeetsAPrepareIsSilentAndDoesNotWait)
{
    TestPlugin plugin;
    // Makes the plug-in ready to play first, so that the silence below can be due only to the
    // prepare under way.
    plugin.prepareToPlay (44100, 512);
    // The prepare waits here for a block processed on another thread. If that block in turn waited
    // for the prepare, neither would ever finish.
    plugin.onPrepare = [&] { std::thread ([&] { EXPECT_FALSE (passesSound (plugin)); }).join(); };
    plugin.prepareToPlay (48000, 512);

    EXPECT_EQ (plugin.numPrepares, 2);
    EXPECT_TRUE (plugin.calls.empty());
}
} // namespace
