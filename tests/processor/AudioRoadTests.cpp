/*
 * Plays known signals through the processor and compares what comes out with results worked out
 * beside it. Impulse responses and parameters go in through the controller and set, a prepare or
 * startLinear makes the processor ready, and play or renderImpulseResponse returns the sound to be
 * judged. Tests that change something while running settle the processor before they compare. The
 * three suite names are aliases of one fixture, so they share its set-up. One test runs audio,
 * automation, state changes and prepares on threads beside the edits.
 */
#include "processor/ProcessorFixture.h"
#include "support/AllocationGuard.h"
#include "support/MessagePump.h"

#include <random>
#include <thread>

namespace
{
using namespace test;
using AudioRoad = ProcessorFixture;
using AudioRoadThreads = ProcessorFixture;
using ImpulseRender = ProcessorFixture;
using CaptureState = er3::EQMatcher::CaptureState;

// A view without a copy: the signal must outlive it and hold at least start samples.
std::span<const double> from (int start, const Signal& signal)
{
    return std::span (signal).subspan ((std::size_t) start);
}

// Copies the row, so that the result outlives a buffer that is a temporary.
Signal rowOf (const dsp1d::ABuffer<double>& buffer, int row)
{
    return { buffer[row], buffer[row] + buffer.length() };
}

TEST_F (AudioRoad, IsSilentUntilPreparedThenFadesInAndPassesItsInput)
{
    const auto input = stereoNoise (9600);
    // Before the first prepare the input is not passed through but replaced by silence.
    EXPECT_EQ (peak (play (processor, input).left), 0.0);

    // The nonlinear model would change the samples, and the comparison below allows 1e-12.
    set ("Nonlinear Enable", 0);
    processor.prepareToPlay (rate, 128);
    const auto output = play (processor, input);

    // A raised cosine over 10 ms, which is halfway up halfway through.
    for (const int i : { 0, 100, 239, 400 })
        EXPECT_NEAR (output.left[(std::size_t) i] / input.left[(std::size_t) i],
                     (1.0 - std::cos (std::numbers::pi * (i + 1) / 480.0)) / 2.0, 1e-9)
            << i;
    // Sample 2400 is 50 ms in, well past the 480 samples of the fade.
    EXPECT_LE (maxDifference (from (2400, output.left), from (2400, input.left)), 1e-12);
    EXPECT_LE (maxDifference (from (2400, output.right), from (2400, input.right)), 1e-12);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST_F (AudioRoad, ConvolvesTheLeftInputWithTheNormalisedIRAtAnyBlockSize)
{
    const auto ir = decayingNoise (6000, 7);
    const auto input = stereoNoise (10000);
    // A mono response is fed by the left input alone, so one expected signal serves both outputs.
    const auto expected = convolve (input.left, normalised (ir));
    controller.loadCabinetIr (0, writeIR ("a.wav", { ir }));

    // 1000 is no power of two, so the blocks do not line up with the other sizes.
    for (const int blockSize : { 64, 1000, 4096 })
    {
        startLinear (blockSize);
        const auto output = play (processor, input, blockSize);
        EXPECT_LT (relativeError (output.left, expected), 1e-4) << blockSize;
        EXPECT_LT (relativeError (output.right, expected), 1e-4) << blockSize;
    }
}

TEST_F (AudioRoad, EitherBypassCopiesTheMainInputAndNotTheSideChain)
{
    controller.loadCabinetIr (0, writeIR ("a.wav", { decayingNoise (500) }));
    ASSERT_TRUE (processor.enableAllBuses());
    processor.prepareToPlay (rate, 128);

    // Channels 0 and 1 are the main input, 2 and 3 the side chain. They hold the constants 1 to 4,
    // so a value read back tells which channel it came from.
    juce::AudioBuffer<float> block (4, 128);
    juce::MidiBuffer noMidi;

    for (int channel = 0; channel < 4; ++channel)
        std::fill_n (block.getWritePointer (channel), 128, (float) channel + 1.0f);

    processor.processBlockBypassed (block, noMidi);
    EXPECT_EQ (block.getSample (0, 5), 1.0f);
    EXPECT_EQ (block.getSample (1, 5), 2.0f);

    // Nothing of the doubler reaches a bypassed block, and the meter hears none of it.
    set ("Bypass", 1);
    // Bypass as a parameter goes through ordinary processing, unlike processBlockBypassed above,
    // and must give the input exactly.
    set ("Doubler Enable", 1);
    auto& meter = processor.getOutputMeter();
    meter.setMode (LevelMeter::active);
    const auto input = stereoNoise (1000);
    EXPECT_EQ (maxDifference (play (processor, input, 128, stereoNoise (1000, 9)), input), 0.0);
    meter.markRead();
    EXPECT_LT (meter.getLevelDb (0), -100.0f);
}

TEST_F (AudioRoad, MasterGainGlidesInDecibelsOver10MsAlongARaisedCosine)
{
    const auto eased = [] (double t) { return (1.0 - std::cos (std::numbers::pi * t)) / 2.0; };

    startLinear();
    set ("Master Gain", -6.0);
    // With an input of ones the output is the gain itself.
    const auto output = play (processor, stereoOnes (1000)).left;

    // Sample 119 is the 120th of 480, so t is 0.25 and eased gives 0.146: some -0.88 dB of the -6.
    // Sample 359 stands at 0.75 and some -5.12 dB.
    EXPECT_NEAR (toDb (output[119]), -6.0 * eased (0.25), 0.01);
    EXPECT_NEAR (toDb (output[359]), -6.0 * eased (0.75), 0.01);
    EXPECT_NEAR (toDb (output[479]), -6.0, 1e-9);

    // A new target halfway through a glide starts from the gain reached there, at the speed it had there: the slope
    // of the raised cosine at its middle, pi / 2 of the swing per glide, carried by t (1 - t)^2.
    set ("Master Gain", -12.0);
    // 240 samples are half of the glide from -6 to -12, which is -9 dB.
    EXPECT_NEAR (toDb (play (processor, stereoOnes (240)).left[239]), -9.0, 0.01);
    set ("Master Gain", 0.0);
    const auto back = play (processor, stereoOnes (480)).left;
    // Half of the way from -9 to 0 gives -4.5 dB, and the carried speed pulls it down by a further
    // 1.18, to about -5.68. The carried term is zero at t = 1, so the glide still ends on its
    // target.
    EXPECT_NEAR (toDb (back[239]), -9.0 + 9.0 * eased (0.5) - 6.0 * std::numbers::pi / 2.0 * 0.5 * 0.25, 0.01);
    EXPECT_NEAR (toDb (back[479]), 0.0, 1e-9);

    set ("Master Gain", -6.0);
    play (processor, stereoOnes (1000));
    processor.prepareToPlay (rate, 128);
    // A new prepare starts on the target: the first sample has the full -6 dB, with neither a
    // glide nor a fade before it.
    EXPECT_NEAR (toDb (play (processor, stereoOnes (10)).left[0]), -6.0, 1e-9);
}

TEST_F (AudioRoad, TheNonlinearModelCompressesBeforeMasterGainAndTheMeterReadsWhatFollows)
{
    const auto tone = sine (24000, 1000.0, rate);
    set ("Nonlinear", 1.0);
    processor.prepareToPlay (rate, 128);
    const auto compressed = play (processor, { tone, tone }).left;
    // The first half is left out to give the model time to settle.
    EXPECT_LT (rms (from (12000, compressed)), 0.98 * rms (tone));

    // Master gain scales what the model made of the signal; were it to scale what the model hears, the two would
    // differ by some 0.08 here.
    set ("Master Gain", -12.0);
    processor.prepareToPlay (rate, 128);
    const auto quieter = play (processor, { tone, tone }).left;
    EXPECT_LT (maxDifference (from (12000, quieter), from (12000, scaled (std::pow (10.0, -12.0 / 20.0), compressed))),
               1e-5);

    startLinear();
    processor.getOutputMeter().setMode (LevelMeter::active);
    play (processor, { tone, tone });
    processor.getOutputMeter().markRead();
    // The full tone reads 0 dB, so -12 shows that the meter sits behind master gain.
    EXPECT_NEAR (processor.getOutputMeter().getLevelDb (0), -12.0, 0.2);
}

TEST_F (AudioRoad, ATargetCaptureHearsTheSideChainAndSkipsCabinetsAndMasterGain)
{
    // The cabinet and the -20 dB are there to be skipped: either of them would move the output far
    // from the input.
    controller.loadCabinetIr (0, writeIR ("a.wav", { decayingNoise (500) }));
    ASSERT_TRUE (processor.enableAllBuses());
    set ("Master Gain", -20.0);
    set ("EQMatch Enabled", 1);
    set ("EQMatch Use Side Chain", 1);
    startLinear();

    constexpr int toneBin = 256;
    // The frequency falls exactly on bin 256, which keeps the energy of the tone out of distant
    // bins.
    const auto tone = sine (24000, rate * toneBin / er3::EQMatcher::firLength, rate);
    const auto input = stereoNoise (24000);
    auto& matcher = processor.getEqMatcher();
    matcher.setCaptureState (CaptureState::target);
    processor.getOutputMeter().setMode (LevelMeter::active);
    EXPECT_LT (maxDifference (play (processor, input, 128, { tone, tone }), input), 1e-5);

    // The meter still reads the output, at the input's level rather than 20 dB below it.
    processor.getOutputMeter().markRead();
    // Half a tone reads 20 log10 (0.5) = -6.02 dB; with master gain applied it would be about -26.
    play (processor, { scaled (0.5, tone), scaled (0.5, tone) }, 128, { tone, tone });
    processor.getOutputMeter().markRead();
    EXPECT_NEAR (processor.getOutputMeter().getLevelDb (0), -6.0, 0.2);

    matcher.setCaptureState (CaptureState::idle);
    const auto spectrum = signalOf (matcher.getTargetSpectrum());
    // The noise of the main input would give bins 256 and 512 similar levels. A lead of 60 dB can
    // come only from the tone of the side chain.
    EXPECT_GT (spectrum[toneBin], spectrum[2 * toneBin] + 60.0);
}

TEST_F (AudioRoad, AMatcherThatIsOffStartsNoCaptureAndTheCabinetsPlayOn)
{
    const auto ir = decayingNoise (500);
    controller.loadCabinetIr (0, writeIR ("a.wav", { ir }));
    startLinear();

    auto& matcher = processor.getEqMatcher();
    const auto input = stereoNoise (4800);

    for (const auto side : { CaptureState::target, CaptureState::source })
    {
        // The matcher was not enabled here, so the request must leave it idle. Had a capture
        // begun, the cabinet would be skipped and the comparison below would fail.
        matcher.setCaptureState (side);
        EXPECT_EQ (matcher.getCaptureState(), CaptureState::idle);
        settle (processor);
        EXPECT_LT (relativeError (play (processor, input).left, convolve (input.left, normalised (ir))), 1e-4);
    }
}

TEST_F (AudioRoad, RecoversFromInputThatIsNotFiniteOrAbsurdlyLoud)
{
    controller.loadCabinetIr (0, writeIR ("a.wav", { decayingNoise (500) }));
    matchNoises();

    // These stages keep past samples or feed back, where a single value that is not finite could
    // live on after the input is sane again.
    for (const auto* name : { "Room Enabled", "Doubler Enable", "EQ Band5 Used", "EQ Band5 Enabled" })
        set (name, 1);

    set ("EQ Bypass", 0);
    set ("EQ Band5 Gain", 6.0);
    set ("Cab IR0 HP Freq.", 300.0);
    processor.prepareToPlay (rate, 128);
    settle (processor);

    const auto input = stereoNoise (4800);
    const double usualLevel = rms (play (processor, input).left);

    using Limits = std::numeric_limits<double>;

    // The largest double is finite itself, but adding it to itself already overflows.
    for (const double poison : { Limits::quiet_NaN(), Limits::infinity(), -Limits::infinity(), Limits::max() })
    {
        const Signal burst (300, poison);
        EXPECT_TRUE (allFinite (play (processor, { burst, burst }).left)) << poison;
        // Four seconds of silence let the tail of the burst die away, so that the level measured
        // next belongs to the new input alone.
        play (processor, silence (4 * (int) rate));
        EXPECT_NEAR (toDb (rms (play (processor, input).left) / usualLevel), 0.0, 1.0) << poison;
    }
}

TEST_F (AudioRoad, RefusesAnIRSoLoudThatItWouldOverflowAndPlaysOn)
{
    const auto sane = writeIR ("a.wav", { decayingNoise (500) });
    controller.loadCabinetIr (0, sane);
    matchNoises();

    for (const auto* name : { "Room Enabled", "EQ Band5 Used", "EQ Band5 Enabled", "Room", "Cab IR0 Mid" })
        set (name, 1);

    // With normalisation on, the loudness of a response would be scaled away before it could do
    // harm.
    set ("Cab IR0 IR Normalize", 0);
    set ("Cab IR0 HP Freq.", 300.0);
    set ("EQ Bypass", 0);
    set ("EQ Band5 Gain", 6.0);
    startLinear();

    const auto input = stereoNoise (4800);
    const double usualLevel = rms (play (processor, input).left);

    // 3e38 still fits a float, whose largest value is about 3.4e38, but the sum of two such
    // samples does not. The load has to report failure and keep the response that was there.
    EXPECT_FALSE (controller.loadCabinetIr (0, writeIR ("loud.wav", { scaled (3e38, noise (500, 4, 1.0)) })));
    EXPECT_THAT (warningTitles, testing::ElementsAre ("Cabinet IR Loading Failure"));
    EXPECT_TRUE (allFinite (play (processor, stereoNoise (9600)).left));

    play (processor, silence (4 * (int) rate));
    // A level within 1 dB of the earlier one shows that the first cabinet is still playing.
    EXPECT_NEAR (toDb (rms (play (processor, input).left) / usualLevel), 0.0, 1.0);
}

TEST_F (AudioRoad, RecoversFromAnyParameterValues)
{
    controller.loadCabinetIr (0, writeIR ("a.wav", { decayingNoise (300) }));
    controller.loadCabinetIr (5, writeIR ("b.wav", { decayingNoise (200, 2), decayingNoise (200, 3) }));
    matchNoises();
    processor.prepareToPlay (rate, 128);

    // The fixed seed repeats the same values in each run, as long as the number and order of the
    // parameters stay the same.
    std::mt19937 random (1);
    std::uniform_real_distribution<double> anywhere;
    const auto input = stereoNoise (4800);

    for (int round = 0; round < 30; ++round)
    {
        for (const auto& param : processor.getParams())
        {
            // The last three lie outside the normalised range of 0 to 1, and NaN fails every
            // ordered comparison, so a simple clamp may let it through.
            const double values[] { 0.0, 1.0, anywhere (random), anywhere (random), std::nan (""), -7.0, HUGE_VAL };
            param->setNormalised (values[random() % std::size (values)]);
        }

        // Chance could have bypassed or muted everything. These four force sound through cabinet
        // 0, so that silence below means a fault and not a setting.
        set ("Bypass", 0);
        set ("EQ Bypass", 0);
        set ("Cab IR0 Enabled", 1);
        set ("Cab IR0 Solo", 1);
        const auto output = play (processor, input);

        // The base turns what is not finite into zeros, so that is how a poisoned filter would show.
        EXPECT_GT (peak (from (4000, output.left)) + peak (from (4000, output.right)), 0.0) << round;
    }

    controller.resetToFactoryDefault (false);
    set ("Nonlinear Enable", 0);
    settle (processor);
    // After the reset the input passes unchanged, which also shows that no filter kept a remainder
    // of the wild settings.
    EXPECT_LE (maxDifference (play (processor, input), input), 1e-12);
}

TEST_F (AudioRoadThreads, PrepareStateLoadsEditsAndAutomationRunBesideAudioThatNeverAllocates)
{
    const auto shortIR = writeIR ("a.wav", { decayingNoise (300) }),
               longIR = writeIR ("b.wav", { decayingNoise (3000) });
    // Taken before anything is loaded, so that restoring it later removes the responses and
    // loadedState brings them back.
    const auto emptyState = stateOf (processor);
    controller.loadCabinetIr (0, shortIR);
    controller.loadCabinetIr (1, longIR);
    matchNoises();
    const auto loadedState = stateOf (processor);
    processor.prepareToPlay (rate, 128);

    std::atomic<int> heapCalls { 0 }, blocks { 0 }, prepares { 0 }, loads { 0 };
    // Runs step with a pause between calls until the returned thread is asked to stop. Steps are
    // copied into the thread, but what they captured by reference must outlive it.
    const auto repeat = [] (std::chrono::milliseconds pause, auto step)
    {
        return std::jthread (
            [=] (std::stop_token stop) mutable
            {
                for (; !stop.stop_requested(); std::this_thread::sleep_for (pause))
                    step();
            });
    };
    const auto automate = [this] (std::mt19937& random) {
        // The index runs from 1 to numHostParams - 1, so parameter 0 is left alone; the values go
        // from 0 to 1 in steps of 0.01.
        processor.getParameters()[1 + (int) (random() % (numHostParams - 1))]->setValue ((float) (random() % 101)
                                                                                         / 100);
    };

    using namespace std::chrono_literals;
    // One generator for each thread, since a generator must not be shared without a lock.
    std::mt19937 audioRandom (1), hostRandom (2);
    juce::AudioBuffer<float> block (2, 128);
    juce::MidiBuffer noMidi;

    const auto playBlock = [&]
    {
        std::fill_n (block.getWritePointer (0), 128, blocks % 2 == 0 ? 0.1f : -0.1f);
        const juce::ScopedLock asTheWrappersDo (processor.getCallbackLock());
        // Begins after the lock is taken, so that the count covers automation and processing but
        // not the locking. A parameter set from the audio thread must not allocate either.
        const AllocationGuard guard;
        automate (audioRandom);

        if (!processor.isSuspended())
            processor.processBlock (block, noMidi);

        heapCalls += guard.count();
        ++blocks;
    };

    const auto loadAndSave = [&]
    {
        // Each third load, beginning with the third, empties the processor; the others fill it
        // again. The save that follows runs beside the audio too.
        restore (processor, ++loads % 3 == 0 ? emptyState : loadedState);
        stateOf (processor);
    };

    {
        // The threads are stopped and joined at the end of this block, so the count of heap calls
        // is final when it is read. They use locals by reference, which therefore stand outside
        // the block.
        const std::jthread threads[] {
            // Prepares alternate between 256 and 128 samples, beginning with 256; the blocks of
            // 128 fit both.
            repeat (1ms, playBlock), repeat (1ms, [&] { automate (hostRandom); }), repeat (60ms, loadAndSave),
            repeat (150ms, [&] { processor.prepareToPlay (rate, 128 << (++prepares % 2)); })
        };

        // Counts work rather than time, so that a slow machine runs longer instead of testing
        // less. The fifth prepare comes after four pauses of 150 ms, so the loop lasts at least
        // 600 ms.
        for (int edit = 0; edit < 12 || blocks < 500 || prepares < 5 || loads < 8; ++edit)
        {
            controller.loadCabinetIr (edit % 3, edit % 2 == 0 ? shortIR : longIR);
            controller.setParamFloat (cabParamIndex (0, er3::SlotParam::position), 0.1 * (edit % 10));
            processor.undo();
            processor.swapAB();

            if (edit == 5)
                processor.renderImpulseResponse ((float) rate, 1024, 2);

            // Handles messages between the edits, so that work posted to the message thread runs
            // while the audio goes on.
            pumpFor (40ms);
        }
    }

    EXPECT_EQ (heapCalls, 0);
}

TEST_F (ImpulseRender, GivesTheLinearRoadsResponseWithNothingOfEarlierAudio)
{
    const auto ir = decayingNoise (60000, 3);
    controller.loadCabinetIr (0, writeIR ("a.wav", { ir }));
    set ("Master Gain", 20.0);
    set ("Nonlinear", 1.0);
    set ("Doubler Enable", 1);

    // The render's own rate and block size, so that no prepare clears the cabinets.
    processor.prepareToPlay (rate, 128);
    // Fills the cabinet with a tail of up to 60000 samples, which would show in the response if
    // the render did not clear it.
    play (processor, stereoNoise (4800));
    const auto response = processor.renderImpulseResponse ((float) rate, 4096, 2);

    ASSERT_TRUE (response.hasShape (2, 4096));
    // 20 dB is a factor of 10. The nonlinear model is turned up above, yet a purely linear result
    // is expected.
    const auto expected = scaled (10.0, normalised (ir));
    EXPECT_LT (relativeError (rowOf (response, 0), expected), 1e-4);
    // The doubler delays the right channel by 720 samples, 15 ms at this rate, so the expected
    // response is convolved with an impulse at index 720.
    EXPECT_LT (relativeError (rowOf (response, 1), convolve (impulse (721, 720), expected)), 1e-4);

    // Neither the impulse of the render nor the tail of the earlier noise may reach the live
    // sound.
    EXPECT_LT (peak (play (processor, silence (4800)).left), 1e-5); // The convolvers add faint noise.
    EXPECT_LT (relativeError (rowOf (processor.renderImpulseResponse ((float) rate, 1024, 1), 0), expected), 1e-4);
}

TEST_F (ImpulseRender, GivesAUnitImpulseOnEveryChannelWhileBypassed)
{
    controller.loadCabinetIr (0, writeIR ("a.wav", { decayingNoise (500) }));
    set ("Master Gain", 20.0);
    set ("Doubler Enable", 1);
    set ("Bypass", 1);

    const auto response = processor.renderImpulseResponse (44100.0f, 1024, 2);
    ASSERT_TRUE (response.hasShape (2, 1024));
    // Gain, cabinet and doubler are all set, so an exact impulse shows that bypass skips each of
    // them in a render too.
    for (const int row : { 0, 1 })
        EXPECT_EQ (rowOf (response, row), impulse (1024)) << row;
}

TEST_F (ImpulseRender, TurnsTheHostsBlocksAwayWithoutMakingThemWait)
{
    std::atomic<bool> wasTurnedAway { false };
    const std::jthread host (
        [&] (std::stop_token stop)
        {
            for (; !stop.stop_requested() && !wasTurnedAway; std::this_thread::yield())
            {
                const juce::ScopedLock asTheWrappersDo (processor.getCallbackLock());
                // The host can see the suspension only if the render lets go of the callback lock
                // while it computes. A render that held the lock throughout would make this thread
                // wait and find the processor running again.
                wasTurnedAway = processor.isSuspended();
            }
        });

    // Whether the host looks in the middle of a render is a matter of timing, hence up to 200
    // tries.
    for (int round = 0; round < 200 && !wasTurnedAway; ++round)
        processor.renderImpulseResponse ((float) rate, 1024, 1);

    EXPECT_TRUE (wasTurnedAway);
    EXPECT_FALSE (processor.isSuspended());
}

TEST_F (ImpulseRender, RunsTheEqAtTheRequestedRateEvenIfNeverPrepared)
{
    set ("EQ Band3 Used", 1);
    set ("EQ Band3 Enabled", 1);
    set ("EQ Band3 Freq.", 1000.0);
    set ("EQ Band3 Gain", 9.0);
    // The EQ is still bypassed, so the band set above must leave the impulse as it was.
    EXPECT_LT (maxDifference (rowOf (processor.renderImpulseResponse (44100.0f, 1024, 1), 0), impulse (1024)), 1e-12);

    set ("EQ Bypass", 0);
    const auto response = rowOf (processor.renderImpulseResponse (96000.0f, 8192, 1), 0);
    // A filter laid out for 48 kHz but run at 96 kHz would have its peak at 2000 Hz, and the gain
    // at 1000 Hz would fall short of 9 dB.
    EXPECT_NEAR (toDb (std::abs (responseAt (response, 1000.0, 96000.0))), 9.0, 0.05);
}

TEST_F (ImpulseRender, LeavesSpectraPreparationAndSoundAsTheyWere)
{
    ASSERT_TRUE (processor.enableAllBuses());
    processor.prepareToPlay (rate, 256);
    controller.loadCabinetIr (0, writeIR ("a.wav", { decayingNoise (500) }));
    matchNoises();
    settle (processor);

    const auto state = stateOf (processor);
    const auto input = stereoNoise (4800);
    const auto before = play (processor, input);
    // The rate differs from the prepared one on purpose: the render has to set everything up for
    // 192 kHz and then put it back.
    processor.renderImpulseResponse (192000.0f, 1024, 2);

    EXPECT_TRUE (stateOf (processor) == state);
    EXPECT_EQ (processor.getPreparedSampleRate(), rate);
    // Two main channels and two of the side chain: the render must not have changed the bus
    // layout.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 4);
    settle (processor);
    EXPECT_LT (maxDifference (play (processor, input), before), 1e-6);
}
} // namespace
