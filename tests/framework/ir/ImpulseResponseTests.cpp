/*
 * Checks how a loaded impulse response is cut, resampled, normalised, smoothed and displayed, how
 * it is saved and restored, and how several responses are aligned in time. Most tests use a
 * fixture that sets raw samples with their rate, asks for the processed result at some rate and
 * compares it with values worked out by hand or by a simpler path. The processing steps run in the
 * order in which they were added, each on the output of the one before, and the display sees the
 * last result. Loads and restores that are refused must leave the response as it was.
 */
#include "framework/Throws.h"
#include "framework/ir/IRDisplayer.h"
#include "framework/ir/IRNormalizer.h"
#include "framework/ir/IRResampling.h"
#include "framework/ir/IRSmoother.h"
#include "framework/ir/ParallelIRAlignment.h"
#include "framework/wav/WavFile.h"
#include "support/Signals.h"
#include "support/TemporaryFolder.h"

#include <numbers>

namespace
{
using namespace dsp1d;
using test::Signal;
using test::throwsMalformed;

// Takes one signal per channel and narrows it to single precision. There must be at least one row,
// and none may be longer than the first, which sets the length of the buffer.
ABuffer<float> makeBuffer (const std::vector<Signal>& rows)
{
    ABuffer<float> buffer (static_cast<int> (rows.size()), static_cast<int> (rows[0].size()));

    for (int row = 0; row < buffer.rows(); ++row)
        std::ranges::copy (rows[static_cast<std::size_t> (row)], buffer[row]);

    return buffer;
}

Signal rowOf (ImpulseResponse::View view, int row = 0)
{
    return { view[row], view[row] + view.length };
}

/** A response with the chain that a cabinet slot gives it. */
struct IRChain : testing::Test
{
    // The order of adding fixes the order of processing and the places of the parameters: the
    // normaliser's switch is parameter 0 and the smoother's amount parameter 1. Normalising is on
    // by default and is turned off here, so that tests can compare samples directly; those about
    // loudness turn it on again.
    IRChain()
    {
        ir.addOfflineProcessor (miniwl::makeRef<IRNormalizer>());
        ir.addOfflineProcessor (miniwl::makeRef<IRSmoother>());
        ir.addOfflineProcessor (displayer);
        normalise().setBool (false);
    }

    AParam& normalise() { return *ir.getOfflineParams()[0]; }
    AParam& smooth() { return *ir.getOfflineParams()[1]; }
    Signal curve() const { return rowOf (displayer->getDisplayView()); }

    ImpulseResponse ir;
    const miniwl::RefPtr<IRDisplayer> displayer =
        miniwl::makeRef<IRDisplayer> (4096, 512, miniwl::makeRef<MelSpecScale2<float>>());
    test::TemporaryFolder folder;
    // Built from the folder, so it has to be declared after it.
    const juce::File file = folder.file ("cabinet.wav");
};

TEST_F (IRChain, ResamplesASineFromEveryCommonRate)
{
    for (const int from : { 22050, 32000, 48000, 96000 })
    {
        ir.setRawData (makeBuffer ({ test::sine (2000, 1000, from) }), static_cast<float> (from));

        for (const int to : { 44100, 48000 })
        {
            // As a filter, a response keeps its gain: its samples are the fewer, the higher they are.
            const auto output = rowOf (ir.getProcessed (to));
            // The length is rounded up in whole numbers: 2000 samples from 48000 to 44100 would be
            // 1837.5 and become 1838. The amplitude there is 48000 / 44100, about 1.09.
            const auto expected = test::sine ((2000 * to + from - 1) / from, 1000, to, static_cast<double> (from) / to);
            ASSERT_EQ (output.size(), expected.size());

            // The sine starts and stops abruptly, which disturbs the resampled signal near both
            // ends, so 300 samples are left out on each side. The shortest output, from 96000 to
            // 44100, has 919 samples and still leaves 319 to compare.
            const auto middle = std::span (output).subspan (300, output.size() - 600);
            EXPECT_LT (test::maxDifference (middle, std::span (expected).subspan (300)), 1e-4) << from << " to " << to;
        }
    }
}

TEST_F (IRChain, LeavesSamplesAloneWhenNothingIsAskedFor)
{
    const auto samples = makeBuffer ({ test::decayingNoise (777) });
    ir.setRawData (samples, 44100);
    EXPECT_EQ (rowOf (ir.getProcessed()), rowOf (samples));
}

// A long response at a high rate is megabytes: a step that changes nothing keeps the samples of the one before, not a
// copy, and hands on what that step made last.
TEST_F (IRChain, AStepThatChangesNothingSharesTheSamplesOfTheStepBefore)
{
    // Step 0 is the resampling that the response does by itself, so the normaliser is step 1 and
    // the smoother step 2, one higher than the places of their parameters.
    const auto keptBy = [this] (int step) { return ir.getOfflineProcessor (step)->getKeptOutput().data; };
    ir.setRawData (makeBuffer ({ test::decayingNoise (777), test::decayingNoise (777, 2) }), 96000);
    const auto resampled = rowOf (ir.getProcessed (48000));
    std::vector<Signal> curves;

    // Off, on and off again: the last round shows that a step which has made samples of its own
    // goes back to sharing those before it.
    for (const bool normalising : { false, true, false })
    {
        normalise().setBool (normalising);
        // Without a rate, the one asked for last still holds, here 48000.
        const auto processed = ir.getProcessed();
        const int owner = normalising ? 1 : 0;

        EXPECT_EQ (processed.data, keptBy (owner)) << normalising;
        EXPECT_EQ (keptBy (2), keptBy (owner));
        // Compares two truth values: the pointers must be equal exactly when normalising is off.
        EXPECT_NE (keptBy (1) == keptBy (0), normalising);
        EXPECT_EQ (rowOf (processed) == resampled, !normalising);
        curves.push_back (curve());
    }

    EXPECT_NE (curves[1], curves[0]) << "the display follows";
    EXPECT_EQ (curves[2], curves[0]);

    smooth().setValue (0.5);
    EXPECT_NE (ir.getProcessed().data, keptBy (1));
    EXPECT_NE (rowOf (ir.getProcessed()), resampled);
}

TEST_F (IRChain, HandlesASingleSample)
{
    smooth().setValue (1.0);
    ir.setRawData (makeBuffer ({ { 1.0 } }), 96000);

    // One sample at 96000 is 0.46 of a sample at 44100, and rounding up keeps it from vanishing.
    EXPECT_EQ (ir.getProcessed (44100).length, 1);
    EXPECT_TRUE (test::allFinite (rowOf (ir.getProcessed())) && test::allFinite (curve()));
}

TEST_F (IRChain, NormalisesTheLoudestChannelButNotSilence)
{
    normalise().revertToDefault();
    ir.setRawData (makeBuffer ({ { 0.0, 2.5 }, { 3.0, -4.0 } }), 48000);
    // The energies of the channels are 6.25 and 25. The louder one sets the gain for both, 1 / (5
    // sqrt (pi)), which brings its own energy to 1 / pi and the 2.5 of the other to 0.5 / sqrt
    // (pi), so the balance between channels stays.
    EXPECT_NEAR (std::pow (test::rms (rowOf (ir.getProcessed (48000), 1)), 2) * 2, 1.0 / std::numbers::pi, 1e-6);
    EXPECT_NEAR (ir.getProcessed()[0][1], 0.5 / std::sqrt (std::numbers::pi), 1e-6);

    // The energy here is only 1e-10, which counts as silence: a gain that lifted it to 1 / pi
    // would be more than 50000.
    ir.setRawData (makeBuffer ({ { 1e-5 } }), 48000);
    EXPECT_EQ (ir.getProcessed()[0][0], 1e-5f);
}

TEST_F (IRChain, NormalisesTheEnergyAResponseWouldHaveAt48Kilohertz)
{
    // A response as loud per second at any rate: its energy per sample is the less, the more samples it has.
    normalise().revertToDefault();

    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        ir.setRawData (makeBuffer ({ test::decayingNoise (500) }), static_cast<float> (rate));
        const auto output = rowOf (ir.getProcessed (rate));
        // The mean square times 500 is the sum of squares, which is 1 / pi at 48000 and half of
        // that at 96000. This matches the gain that resampling applies: from 48000 to 96000 there
        // are twice the samples at half the height, so the sum halves as well.
        EXPECT_NEAR (std::pow (test::rms (output), 2) * 500 * rate / 48000, 1.0 / std::numbers::pi, 1e-6) << rate;
    }
}

TEST_F (IRChain, ANormalisedResponseAtItsOwnRateKeepsItsSamplesToTheBit)
{
    // The gain as it always was: 1 / sqrtf (pi) / sqrtf (E), with E summed in single precision.
    normalise().revertToDefault();
    const auto samples = makeBuffer ({ test::decayingNoise (65536, 7) });
    const float* x = samples[0];
    float energy = 0.0f;

    // The sum has to run in single precision and from the first sample to the last. Floating-point
    // addition depends on its order, so another order or a wider type could change the last bits
    // of the gain and with them the samples.
    for (int i = 0; i < samples.length(); ++i)
        energy += x[i] * x[i];

    auto expected = samples;
    expected.view().scale (1.0f / std::sqrt (std::numbers::pi_v<float>) / std::sqrt (energy));
    ir.setRawData (samples, 48000);
    EXPECT_TRUE (ABuffer<float> (ir.getProcessed (48000)) == expected);
}

TEST_F (IRChain, ALoudResponsePlaysAsTheSameResponseAtASaneLevel)
{
    normalise().revertToDefault();
    const auto sane = makeBuffer ({ test::decayingNoise (3000) });

    // Louder by a power of two, the samples are the same to the bit. Louder by another factor, as loud as a response
    // may be (the noise peaks below 1), they were rounded otherwise, and their sums in single precision differ by
    // some millionths.
    for (const auto& [factor, tolerance] :
         { std::pair (0x1p13f, 0.0), std::pair (ImpulseResponse::maxStoredPeak, 1e-5) })
    {
        auto loud = sane;
        loud.view().scale (factor);

        for (const double rate : { 48000.0, 96000.0 })
        {
            ir.setRawData (sane, 48000);
            const auto expected = rowOf (ir.getProcessed (rate));
            ir.setRawData (loud, 48000);
            EXPECT_LE (test::maxDifference (rowOf (ir.getProcessed (rate)), expected),
                       tolerance * test::peak (expected))
                << factor << " at " << rate;
        }
    }
}

TEST_F (IRChain, SmoothingIronsOutACombAndKeepsTheTiming)
{
    auto comb = test::impulse (2001, 300);
    // Two pulses 400 samples apart make a comb whose response peaks at multiples of 1/400 of the
    // sample rate, at 1 + 0.5, and dips halfway between them, at 1 - 0.5. The silent first channel
    // shows that each row is smoothed by itself.
    comb[700] = 0.5;
    smooth().setValue (1.0);
    ir.setRawData (makeBuffer ({ Signal (2001), comb }), 44100);
    const auto smoothed = rowOf (ir.getProcessed(), 1);

    EXPECT_EQ (smoothed.size(), 2001u);
    // The highest sample must stay at 300, where the first pulse was, since smoothing may change
    // the spectrum but not move the response in time.
    EXPECT_EQ (std::ranges::max_element (smoothed) - smoothed.begin(), 300);

    // A peak of the comb, and the notch beside it: 1.5 and 0.5 before smoothing.
    const double peak = std::abs (test::responseAt (smoothed, 20.0 / 400, 1.0));
    const double notch = std::abs (test::responseAt (smoothed, 20.5 / 400, 1.0));
    EXPECT_NEAR (peak, notch, 0.01);

    // The phase of the eight samples before the peak turns a little within the window, which costs some level.
    EXPECT_NEAR (test::toDb (peak), 0.0, 1.0);
}

TEST_F (IRChain, DisplaysTheFirstChannelAtTheProcessingRate)
{
    ir.setRawData (makeBuffer ({ test::impulse (4096), test::noise (4096) }), 44100);
    // A single sample of 1 has a flat spectrum, drawn at a level of 2 / 4096, which is -66.23 dB.
    // The noise in the second channel would bend the curve if it took part.
    EXPECT_THAT (curve(), testing::AllOf (testing::SizeIs (512), testing::Each (testing::DoubleNear (-66.23, 0.05))));

    // The analysis is as long as the response: twice the length, half the level.
    ir.setRawData (makeBuffer ({ test::impulse (8192) }), 44100);
    EXPECT_THAT (curve(), testing::AllOf (testing::SizeIs (512), testing::Each (testing::DoubleNear (-72.25, 0.05))));

    // The mean of two samples falls off as cos (pi f / rate).
    auto pair = test::impulse (1000);
    pair[1] = 1.0;
    ir.setRawData (makeBuffer ({ pair }), 96000);
    ir.getProcessed (96000);
    // At 96000 the drop at 18 kHz is 1.6 dB. Samples drawn as if they ran at 44100 would show
    // about 10.9 dB there, so this catches a display that misses the change of rate.
    EXPECT_NEAR (curve().back() - curve().front(), test::toDb (std::cos (std::numbers::pi * 18000 / 96000)), 0.05);
}

// An empty response is a valid state. Restoring it has to drop the old samples and the curve drawn
// from them, not skip the samples because there are none.
TEST_F (IRChain, RestoringAnEmptyStateSilencesALoadedResponse)
{
    ir.clear();
    const auto empty = ir.toDumpObj (true, true);
    ir.setRawData (makeBuffer ({ test::noise (100) }), 48000);
    ir.getProcessed (48000);

    ir.fromDumpObj (empty, true, true);
    EXPECT_TRUE (ir.getProcessed (48000).isEmpty());
    EXPECT_THAT (curve(), testing::Each (0.0));
}

TEST_F (IRChain, StateCarriesSamplesSourceAndParameters)
{
    writeWavFile (file, makeBuffer ({ test::noise (300, 1), test::noise (300, 2), test::noise (300, 3) }), 48000, 32);
    // The file has three channels of 300 samples, and the load keeps at most 2 channels and 200
    // samples of each.
    ir.loadFromWavFile (file, 2, 200);
    smooth().setValue (0.5);
    const auto expected = rowOf (ir.getProcessed(), 1);
    const auto state = ir.toDumpObj (true, true);

    // Everything the state should bring back is first set to something else, so a restore that
    // left out a part could not pass.
    ir.clear();
    smooth().setValue (0.0);
    ir.fromDumpObj (state, true, true);
    EXPECT_EQ (rowOf (ir.getProcessed(), 1), expected);
    EXPECT_EQ (std::tuple (ir.getRawView().rows, ir.getRawView().length, ir.getRawSampleRate()),
               std::tuple (2, 200, 48000));
    // The samples were cut on loading, yet the response does not count as differing: the
    // comparison is with the file as it was when loaded, not with the samples kept from it.
    EXPECT_TRUE (ir.getFile() == file && !ir.differsFromSourceFile());

    // The first flag covers the samples and their source, the second the parameters of the steps.
    EXPECT_THAT (ir.toDumpObj (false, true).getKeys(), testing::ElementsAre ("mOfflineParams"));
    // A new response has no steps beyond its own and so no parameters to match the two in the
    // state. A count that differs is refused.
    EXPECT_THAT ([&] { ImpulseResponse().fromDumpObj (state, false, true); }, throwsMalformed());
}

TEST_F (IRChain, NoticesWhenItsFileChanges)
{
    EXPECT_FALSE (ir.differsFromSourceFile());
    writeWavFile (file, makeBuffer ({ { 0.5 } }), 44100, 32);
    ir.loadFromWavFile (file, 0, 0);

    // The new file is exactly as long as the old one, so a look at its size would not be enough to
    // notice the change.
    writeWavFile (file, makeBuffer ({ { 0.25 } }), 44100, 32);
    EXPECT_TRUE (ir.differsFromSourceFile());
    // Naming the file as the source again takes its present contents as the reference.
    ir.setSourceFile (file);
    EXPECT_FALSE (ir.differsFromSourceFile());
    file.deleteFile();
    EXPECT_TRUE (ir.differsFromSourceFile());
}

TEST_F (IRChain, ARefusedLoadLeavesTheLoadedResponse)
{
    const auto saveContainer = [&] (const juce::String& name, double sample, double rate)
    {
        DumpObj container;
        container.setFloatBuffer ("ir", makeBuffer ({ { sample } }));
        container.setDouble ("fs", rate);
        container.saveToFile (folder.file (name));
        return folder.file (name);
    };

    ir.loadFromDumpFile (saveContainer ("good.cwav", 0.5, 44100));
    const auto before = ir.toDumpObj (true, false);

    // Each pair breaks one rule: the rate must be a number within bounds, which 0, 1 and 2e6 are
    // not, and each sample must be a number of at most 10000 in size. The same pair goes through a
    // saved state and through a container file, as both paths have to refuse it.
    for (const auto& [sample, rate] : std::vector<std::pair<double, double>> {
             { 1, 0 }, { 1, 1 }, { 1, NAN }, { 1, 2e6 }, { NAN, 44100 }, { -10001, 44100 } })
    {
        auto state = before;
        // The other path would show up in the comparison at the end if a refused restore had
        // already taken over the source before it reached the bad value.
        state.setString ("mFile", "/other.wav");
        state.setFloatBuffer ("mRawData", makeBuffer ({ { sample } }));
        state.setDouble ("mRawFs", rate);
        const auto container = saveContainer ("bad.cwav", sample, rate);

        EXPECT_THAT ([&] { ir.fromDumpObj (state, true, false); }, throwsMalformed());
        EXPECT_THAT ([&] { ir.loadFromDumpFile (container); }, throwsMalformed());
    }

    for (const double sample : { (double) INFINITY, 10001.0 })
    {
        writeWavFile (file, makeBuffer ({ { 0.5, sample } }), 44100, 32);
        EXPECT_THAT ([&] { ir.loadFromWavFile (file, 2, 100); }, throwsMalformed()) << sample;
        EXPECT_THAT ([&] { ir.setRawData (makeBuffer ({ { 0.5, sample } }), 44100); }, throwsMalformed()) << sample;
    }

    EXPECT_THAT ([&] { ir.loadFromWavFile (folder.file ("missing.wav"), 2, 100); }, throwsMalformed());

    EXPECT_EQ (ir.toDumpObj (true, false).toBase64(), before.toBase64());
    EXPECT_EQ (rowOf (ir.getProcessed()), Signal { 0.5 });

    // As loud as a state may hold, a response loads.
    writeWavFile (file, makeBuffer ({ { 0.5, -10000 } }), 44100, 32);
    ir.loadFromWavFile (file, 2, 100);
    EXPECT_EQ (rowOf (ir.getProcessed()), (Signal { 0.5, -10000 }));
}

// A check has to predict not only whether a restore fails but with which error, so each state is
// tried both ways and the two outcomes are compared as text.
TEST_F (IRChain, ACheckedStateThrowsAsItsRestoreWouldAndChangesNothing)
{
    ir.setRawData (makeBuffer ({ test::noise (100) }), 48000);
    const auto good = ir.toDumpObj (true, true);
    const auto wrongCount = [&]
    {
        auto state = good;
        state.set ("mOfflineParams", miniwl::MArray<DumpObj> {});
        return state;
    };
    const auto changed = [&] (const char* key, auto value)
    {
        auto state = good;
        state.set (key, value);
        return state;
    };
    // Starts from a state with the parameters alone and adds every other entry but one, so that
    // exactly the named key is missing.
    const auto without = [&] (const juce::String& missing)
    {
        auto state = ir.toDumpObj (false, true);

        if (missing != "mRawData")
            state.setFloatBuffer ("mRawData", ABuffer<float> (ir.getRawView()));
        if (missing != "mFile")
            state.setString ("mFile", "/cabinet.wav");
        if (missing != "mRawFs")
            state.setDouble ("mRawFs", 48000);
        if (missing != "mFileMD5")
            state.setByteArray ("mFileMD5", {});
        if (missing != "mFileSize")
            state.set ("mFileSize", juce::int64 { 0 });

        return state;
    };

    std::vector<std::string> outcomes;

    for (const auto& state :
         { good, without ("mRawFs"), without ("mFileSize"), changed ("mRawFs", 999.0),
           changed ("mRawFs", juce::String ("48000")), changed ("mRawData", makeBuffer ({ { NAN } })), wrongCount() })
    {
        const auto outcome = [&] (const std::function<void()>& action) -> std::string
        {
            try
            {
                action();
                return "fine";
            }
            catch (int code)
            {
                return "int " + std::to_string (code);
            }
            catch (const miniwl::MErrorCode& error)
            {
                return "error " + std::to_string (static_cast<int> (error));
            }
        };

        // A snapshot on both sides of the check shows that it leaves the response as it was, even
        // for a good state that it could have applied.
        const auto before = ir.toDumpObj (true, true).toBase64();
        const auto checked = outcome ([&] { ir.checkDumpObj (state, true, true); });
        EXPECT_EQ (ir.toDumpObj (true, true).toBase64(), before);

        // A fresh response for each state, so that no restore builds on the one before. It needs
        // the same steps as the fixture, or the number of parameters would not match and even the
        // good state would be refused.
        ImpulseResponse restored;
        restored.addOfflineProcessor (miniwl::makeRef<IRNormalizer>());
        restored.addOfflineProcessor (miniwl::makeRef<IRSmoother>());
        restored.addOfflineProcessor (
            miniwl::makeRef<IRDisplayer> (4096, 512, miniwl::makeRef<MelSpecScale2<float>>()));
        EXPECT_EQ (checked, outcome ([&] { restored.fromDumpObj (state, true, true); }));
        outcomes.push_back (checked);
    }

    // A missing entry gives error code 2, while a value that is there but has the wrong type,
    // range or count throws the number 3.
    EXPECT_THAT (outcomes, testing::ElementsAre ("fine", "error 2", "error 2", "int 3", "int 3", "int 3", "int 3"));
}

TEST_F (IRChain, KeepsTheSamePartOfItsSamplesAtEveryRateAndCutsThemBeforeResampling)
{
    constexpr int maxLength = 65536;
    constexpr double maxSeconds = 3.0;
    ir.setMaxProcessedLength (maxLength, maxSeconds);

    struct Case
    {
        int length;
        float rate;
        int kept;
    };

    // 1.4 s at 44.1 kHz plays whole; 5 s keep their first 65536 samples; at 1 kHz 65536 samples would be 65 s, and
    // what is past 3 s goes. Either bound keeps what reaches it exactly.
    for (const auto& [length, rawRate, kept] :
         { Case { 62000, 44100, 62000 }, Case { 220500, 44100, maxLength }, Case { maxLength, 1000, 3000 },
           Case { 100000, 16000, 48000 }, Case { maxLength, 44100, maxLength },
           Case { maxLength + 1, 44100, maxLength }, Case { 48000, 16000, 48000 }, Case { 48001, 16000, 48000 },
           Case { 1, 1000, 1 } })
    {
        const auto samples = makeBuffer ({ test::decayingNoise (length), test::noise (length) });
        ir.setRawData (samples, rawRate);

        for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            const auto processed = ir.getProcessed (rate);
            EXPECT_EQ (ir.getKeptRawLength(), kept) << length << " at " << rate;
            // The cut is made on the raw samples, so the length follows from what was kept: 3000
            // samples at 1000 become 144000 at 48000, well over 65536, and are not cut again.
            EXPECT_EQ (processed.length, static_cast<int> (std::ceil (kept * rate / rawRate)))
                << length << " at " << rate;
        }

        // Cutting after resampling would let samples past the cut reach into the last ones kept.
        // The second channel is noise that does not decay, so that difference would show at the
        // end.
        EXPECT_EQ (rowOf (ir.getProcessed (48000), 1),
                   rowOf (IRResampling().run (samples.slice (0, kept), 48000, rawRate), 1));
        // The limits apply to processing alone; the raw samples stay whole, and so do their
        // channels below.
        EXPECT_EQ (ir.getRawView().length, length);
    }

    ir.setMaxProcessedChannels (1);
    EXPECT_EQ (ir.getProcessed().rows, 1);
    EXPECT_EQ (ir.getRawView().rows, 2);
}

TEST (ParallelIRAlignment, DelaysEveryLoadedSlotToTheLatestPeak)
{
    auto inverted = test::impulse (1000, 10), late = test::impulse (1000, 25), even = test::impulse (1000, 40);
    // The higher peak is negative and comes later than the positive one. The 5 at sample 900 lies
    // beyond the 800 samples searched, and the -1 at sample 50 only equals the peak at 40, so the
    // earlier one must win.
    inverted[30] = -2.0;
    late[900] = 5.0;
    even[50] = -1.0;

    std::array<ImpulseResponse, 4> responses;
    ParallelIRAlignment alignment;
    ParamList delays, inverts;

    for (auto& response : responses)
    {
        delays.push_back (AParam::create ("Delay", ParamInfo::makeLinear (5, 0, 10, "ms")));
        // The size is read after the push above, so the first slot starts upright and the other
        // three inverted.
        inverts.push_back (AParam::create ("Invert", ParamInfo::makeInvertSwitch (delays.size() > 1)));
        alignment.addSlot (&response, delays.back(), inverts.back());
    }

    for (std::size_t i = 0; const auto& signal : { inverted, late, even })
    {
        responses[i].setRawData (makeBuffer ({ signal }), 48000);
        responses[i++].getProcessed (48000);
    }

    const auto expectValues = [] (const ParamList& params, const Signal& expected)
    {
        for (std::size_t i = 0; i < params.size(); ++i)
            EXPECT_NEAR (params[i]->getValue(), expected[i], 1e-12) << "slot " << i;
    };

    alignment.align (false, 800);
    // Without inversion the positive peaks count, at 10, 25 and 40. Reaching 40 takes 30, 15 and 0
    // samples, and 30 / 48 is 0.625 ms. The empty fourth slot keeps its 5 ms, and no switch
    // changes.
    expectValues (delays, { 0.625, 0.3125, 0, 5 });
    expectValues (inverts, { 0, 1, 1, 1 });

    alignment.align (true, 800);
    // With inversion the largest magnitude counts, so the first slot peaks at 30 with -2, waits 10
    // samples and is inverted. The next two have positive peaks and are set upright, while the
    // empty slot keeps both of its values.
    expectValues (delays, { 10 / 48.0, 0.3125, 0, 5 });
    expectValues (inverts, { 1, 0, 0, 1 });
}
} // namespace
