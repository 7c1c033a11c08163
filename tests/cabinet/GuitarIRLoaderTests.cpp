#include "CabinetFixtures.h"
#include "support/AllocationGuard.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <map>
#include <numbers>
#include <numeric>

using namespace dsp1d;
using namespace test;
using Param = er3::GuitarIRLoader::Param;

namespace
{
struct IRLoader : testing::Test
{
    IRLoader() { set (Param::normalize, 0.0); }

    void prepare (double newRate, int blockSize = 128)
    {
        rate = newRate;
        grid.prepare (rate);
        mutations.prepare (rate);
        loader.prepare (rate, blockSize);
    }

    void set (Param param, double value) { loader.getParam (param)->setValue (value); }
    void load (std::initializer_list<Signal> rows) { setIR (loader, rows, rate); }
    Signal shaped() { return signalOf (loader.irProcessorChain().getProcessed()); }

    void expectShapedBy (const Signal& ir, const Signal& kernel)
    {
        const auto expected = convolve (ir, kernel);
        EXPECT_EQ (shaped().size(), expected.size());
        EXPECT_LT (relativeError (shaped(), expected), 1e-4);
    }

    double rate = 44100.0;
    er3::GuitarCabinetPosAndDis::SharedIRs grid;
    er3::GuitarCabinetMutation::SharedIRs mutations;
    er3::GuitarIRLoader loader { grid, mutations, "Loader" };
};

Signal gridCell (const std::string& name)
{
    return builtInFile ("Position And Distance/" + name + ".wav");
}

/** A cabinet-like response at a rate: decaying resonances that all start at their crest, so that it peaks at once. */
Signal cabinetAt (double rate)
{
    struct Mode
    {
        double hz, decayMs, amplitude;
    };

    constexpr Mode modes[] { { 110, 20, 0.3 },   { 250, 12, 0.5 },   { 700, 6, 0.6 },   { 1500, 4, 0.7 },
                             { 2600, 2.5, 0.6 }, { 3800, 1.5, 0.5 }, { 5500, 0.8, 0.4 } };
    Signal ir (static_cast<std::size_t> (0.06 * rate));

    for (std::size_t n = 0; n < ir.size(); ++n)
        for (const auto& mode : modes)
            ir[n] += mode.amplitude * std::exp (-1000.0 * n / rate / mode.decayMs)
                     * std::cos (2 * std::numbers::pi * mode.hz * n / rate);

    return ir;
}

/** A response file as the loader takes it: ".cwav" by its name, or a WAV file of 32-bit floats. */
juce::File writeResponseFile (const juce::File& file, const Signal& ir, double rate)
{
    if (file.hasFileExtension ("cwav"))
    {
        DumpObj container;
        container.setFloatBuffer ("ir", floatRows ({ ir }));
        container.setDouble ("fs", rate);
        container.saveToFile (file);
    }
    else
        writeWavFile (file, floatRows ({ ir }), rate, 32);

    return file;
}

void loadResponseFile (er3::GuitarIRLoader& loader, const juce::File& file)
{
    file.hasFileExtension ("cwav") ? loader.loadCwavFile (file) : loader.loadWavFile (file, 65536);
}

/** The level of the response in the bands a sixth of an octave wide from 80 Hz to 8 kHz, in dB, each the mean of
    eight direct sums across the band.
*/
std::vector<double> sixthOctaveLevels (const Signal& ir, double rate)
{
    std::vector<double> levels;

    for (int band = 0; band < 40; ++band)
    {
        double energy = 0.0;

        for (int point = 0; point < 8; ++point)
            energy += std::norm (responseAt (ir, 80.0 * std::pow (2.0, (band + (point - 3.5) / 8) / 6), rate));

        levels.push_back (10.0 * std::log10 (energy / 8));
    }

    return levels;
}
/** The 48 kHz cabinet, after 2 ms of silence, written at another rate as the same filter through a long Kaiser-windowed
    sinc with its cutoff at 20 kHz, a direct sum. Copies at every rate, 48 kHz too, are then one band-limited filter.
*/
Signal bandLimitedCabinetAt (double rate)
{
    constexpr double sourceRate = 48000, cutoff = 20000, reachSeconds = 0.002, beta = 12;
    const auto source = [&]
    {
        auto delayed = Signal (static_cast<std::size_t> (reachSeconds * sourceRate));
        const auto cabinet = cabinetAt (sourceRate);
        delayed.insert (delayed.end(), cabinet.begin(), cabinet.end());
        return delayed;
    }();

    Signal copy (static_cast<std::size_t> (static_cast<double> (source.size()) * rate / sourceRate));

    for (std::size_t n = 0; n < copy.size(); ++n)
    {
        for (std::size_t m = 0; m < source.size(); ++m)
        {
            const double tau = static_cast<double> (n) / rate - static_cast<double> (m) / sourceRate;

            if (std::abs (tau) >= reachSeconds)
                continue;

            const double x = 2 * cutoff * tau,
                         sinc = x == 0 ? 1 : std::sin (std::numbers::pi * x) / (std::numbers::pi * x);
            const double window = std::cyl_bessel_i (0.0, beta * std::sqrt (1 - std::pow (tau / reachSeconds, 2)))
                                  / std::cyl_bessel_i (0.0, beta);
            copy[n] += source[m] * 2 * cutoff / rate * sinc * window;
        }
    }

    return copy;
}
} // namespace

TEST_F (IRLoader, PassesBothChannelsWhileEmptyAndAfterAClear)
{
    const auto input = stereoNoise (1000);
    prepare (48000);
    EXPECT_EQ (maxDifference (play (loader, input), input), 0.0);

    load ({ decayingNoise (300) });
    EXPECT_GT (maxDifference (play (loader, input), input), 0.1);

    loader.clearIR();
    play (loader, stereoNoise (2 * 1920)); // the rest of the fade in, then the fade out
    EXPECT_EQ (maxDifference (play (loader, input), input), 0.0);
    EXPECT_EQ (loader.displayProcessor().getDisplayView().peak(), 0.0f);
}

TEST_F (IRLoader, ConvolvesTheLeftInputWithTheNormalisedResponseAtAnyBlockSize)
{
    const auto ir = decayingNoise (6000);
    const auto input = stereoNoise (14000);
    const double energy = std::inner_product (ir.begin(), ir.end(), ir.begin(), 0.0);
    const auto expected = scaled (1.0 / std::sqrt (std::numbers::pi * energy), convolve (input.left, ir));

    set (Param::normalize, 1.0);
    setIR (loader, { ir }, 48000);

    for (const int blockSize : { 64, 1000, 4096 })
    {
        prepare (48000, blockSize);
        const auto output = play (loader, input, blockSize);
        EXPECT_LT (relativeError (output.left, expected), 1e-4) << blockSize;
        EXPECT_EQ (output.right, output.left);
    }
}

TEST_F (IRLoader, RoutesInputsThroughTheFirstTwoRows)
{
    const auto input = stereoNoise (600);
    const Signal a = decayingNoise (100, 1), b = decayingNoise (100, 2), unused = decayingNoise (100, 3);
    prepare (48000);

    const auto expectRight = [&] (bool stereo, const Signal& source, const Signal& ir)
    {
        loader.setStereo (stereo);
        loader.reset();
        const auto output = play (loader, input);
        EXPECT_LT (relativeError (output.left, convolve (input.left, a)), 1e-5);
        EXPECT_LT (relativeError (output.right, convolve (source, ir)), 1e-5);
    };

    load ({ a });
    expectRight (true, input.right, a);
    load ({ a, b, unused });
    expectRight (false, input.left, b);
    expectRight (true, input.right, b);
}

TEST_F (IRLoader, CrossfadesToANewResponseOfAnyLengthIn40MsWithoutAllocating)
{
    constexpr int fade = 1920;
    prepare (48000);

    // The gains of the responses, which an empty one passes through.
    struct Change
    {
        Signal from, to;
        double before, after;
    };

    for (const auto& [from, to, before, after] :
         { Change { impulse (16), scaled (0.5, impulse (16)), 1.0, 0.5 },
           Change { impulse (16), scaled (0.5, impulse (5000)), 1.0, 0.5 },
           Change { {}, scaled (0.5, impulse (16)), 1.0, 0.5 }, Change { scaled (0.5, impulse (16)), {}, 0.5, 1.0 } })
    {
        const auto loadOrClear = [this] (const Signal& ir) { ir.empty() ? loader.clearIR() : load ({ ir }); };
        loadOrClear (from);
        loader.reset();
        play (loader, stereoOnes (256));
        loadOrClear (to);

        int heapCalls = 0;
        const auto output = streamInBlocks (stereoOnes (fade + 200), 100,
                                            [&] (auto block)
                                            {
                                                const AllocationGuard guard;
                                                loader.processBuffers (block, block);
                                                heapCalls += guard.count();
                                            });

        EXPECT_EQ (heapCalls, 0);

        for (std::size_t i = 0; i < output.left.size(); ++i)
            ASSERT_NEAR (output.left[i], before + (after - before) * std::min ((double) i / fade, 1.0), 1e-6)
                << to.size() << ", " << i;
    }
}

TEST_F (IRLoader, OfChangesDuringAFadeTheLastIsHeard)
{
    prepare (48000);

    for (int step = 1; step <= 5; ++step)
    {
        load ({ scaled (step, impulse (10 + step / 2)) });
        play (loader, stereoOnes (128));
    }

    EXPECT_NEAR (play (loader, stereoOnes (6000)).left.back(), 5.0, 1e-6);
}

/** A high-pass of 1023 taps by the windowed sinc, Blackman's window, which keeps a low sine some 74 dB down. */
Signal highPass (double cutoff, double sampleRate)
{
    constexpr int taps = 1023, middle = taps / 2;
    const double fc = cutoff / sampleRate;
    Signal h (taps);

    for (int n = 0; n < taps; ++n)
    {
        const double x = n - middle;
        const double lowPass = n == middle ? 2 * fc : std::sin (2 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
        const double phase = 2 * std::numbers::pi * n / (taps - 1);
        const double window = 0.42 - 0.5 * std::cos (phase) + 0.08 * std::cos (2 * phase);
        h[(std::size_t) n] = ((n == middle ? 1.0 : 0.0) - lowPass) * window;
    }

    return h;
}

TEST_F (IRLoader, NoChangeOfTheResponseLeavesABurstAboveTwoKilohertz)
{
    // A low sine through any response is a sine of the same frequency, and a crossfade between two of them has nothing
    // above 2 kHz, unless the engine faded in lacks the ringing of the input that came before it.
    constexpr double frequency = 110, amplitude = 0.25; // -12 dBFS

    // The host's block, and where the change comes in it, changes nothing.
    for (const auto& [sampleRate, blockSize] :
         { std::pair (48000.0, 64), { 44100.0, 1 }, { 96000.0, 7 }, { 48000.0, 4096 }, { 192000.0, 512 } })
    {
        const int changeAt = static_cast<int> (sampleRate / 2) / blockSize * blockSize,
                  length = changeAt + static_cast<int> (sampleRate / 4);
        const auto hp = highPass (2000, sampleRate);

        Stereo input { sine (length, frequency, sampleRate, amplitude), Signal (length) };
        for (int i = 0; i < length; ++i)
            input.right[(std::size_t) i] =
                0.5 * amplitude * std::cos (2 * std::numbers::pi * frequency * i / sampleRate);

        const struct
        {
            const char* name;
            std::function<void (IRLoader&)> change;
        } changes[] = {
            { "mutations", [] (IRLoader& t) { t.set (Param::mutations, 0.7); } },
            { "MIRT mix", [] (IRLoader& t) { t.set (Param::mirtMix, 0.6); } },
            { "position", [] (IRLoader& t) { t.set (Param::position, 0.2); } },
            { "distance", [] (IRLoader& t) { t.set (Param::distance, 0.8); } },
            { "smooth", [] (IRLoader& t) { t.set (Param::smooth, 0.7); } },
            { "normalise", [] (IRLoader& t) { t.set (Param::normalize, 1.0); } },
            { "Stereo Mode", [] (IRLoader& t) { t.loader.setStereo (true); } },
            { "length", [] (IRLoader& t) { t.load ({ decayingNoise (3000, 9) }); } },
        };

        for (const auto& [name, change] : changes)
        {
            struct : IRLoader
            {
                void TestBody() override {}
            } fixture;

            fixture.prepare (sampleRate, blockSize);
            fixture.load ({ noise (4096, 8) });

            int block = 0;
            const auto output = streamInBlocks (input, blockSize,
                                                [&] (auto samples)
                                                {
                                                    if (block++ * blockSize == changeAt)
                                                        change (fixture);

                                                    fixture.loader.processBuffers (samples, samples);
                                                });

            for (const auto* side : { &output.left, &output.right })
            {
                const Signal after (side->begin() + changeAt, side->end());
                const auto high = convolve (*side, hp);
                // Short of the end, where the filter meets the sine cut off.
                const Signal burst (high.begin() + changeAt, high.begin() + length - (long) hp.size());
                EXPECT_LT (20 * std::log10 (peak (burst) / peak (after)), -60)
                    << name << " at " << sampleRate << " Hz, blocks of " << blockSize;
            }
        }
    }
}

TEST_F (IRLoader, EachBuiltInStageIsAConvolutionWithItsFiles)
{
    const auto ir = decayingNoise (700);
    const auto mirt = builtInFile ("MIRT.wav");
    prepare (44100);
    load ({ ir });

    set (Param::position, 0.001);
    set (Param::mirtMix, 0.005);
    expectShapedBy (ir, { 1.0 });

    for (const auto& [index, file] :
         { std::pair (0, "00_Heavy"), { 4, "04_Thick2" }, { 5, "05_Thick2" }, { 30, "30_Sharp" } })
    {
        set (Param::mutations, index);
        expectShapedBy (ir, builtInFile ("Mutations/" + std::string (file) + ".wav"));
    }

    set (Param::mutations, er3::GuitarCabinetMutation::noMutation);

    for (const double mix : { 0.01, 0.4, 1.0 })
    {
        set (Param::mirtMix, mix);
        expectShapedBy (ir, mixOf (1.0 - mix, impulse (1024, 1), mix, mirt));
    }

    set (Param::mirtMix, 0.0);
    set (Param::position, 0.23);
    set (Param::distance, 0.76);
    expectShapedBy (ir, mixOf (0.4, mixOf (0.7, gridCell ("D07_P02"), 0.3, gridCell ("D07_P03")), 0.6,
                               mixOf (0.7, gridCell ("D08_P02"), 0.3, gridCell ("D08_P03"))));

    set (Param::position, 1.0);
    set (Param::distance, 1.0);
    expectShapedBy (ir, gridCell ("D10_P10"));
}

TEST_F (IRLoader, BuiltInFiltersKeepTheirMagnitudeAtEveryRate)
{
    std::vector<std::string> files { "MIRT.wav" };

    for (const auto* cell : { "D00_P00", "D00_P10", "D05_P05", "D10_P00", "D10_P10" })
        files.push_back ("Position And Distance/" + std::string (cell) + ".wav");

    for (int index = 0; const auto& label : mutations.getLabels())
        files.push_back (
            ("Mutations/" + juce::String (index++).paddedLeft ('0', 2) + "_" + label + ".wav").toStdString());

    for (const auto& file : files)
    {
        const auto original = builtInFile (file);
        er3::BuiltInIR filter ("/GuitarCabinets/" + file);

        for (const double newRate : { 48000.0, 96000.0, 192000.0 })
        {
            const auto resampled = signalOf (filter.atRate (newRate));
            double worstDb = 0.0;

            for (double hz = 50.0; hz < 10001.0; hz *= std::pow (200.0, 1.0 / 16))
            {
                const auto ratio = responseAt (resampled, hz, newRate) / responseAt (original, hz, 44100);
                worstDb = std::max (worstDb, std::abs (toDb (std::abs (ratio))));
            }

            EXPECT_LT (worstDb, 1.0) << file << " at " << newRate;
        }
    }
}

TEST_F (IRLoader, ACabinetSoundsTheSameAtEveryRateInTimeWithItsOwn)
{
    for (const bool normalised : { false, true })
    {
        set (Param::normalize, normalised ? 1.0 : 0.0);

        for (const double ownRate : { 44100.0, 48000.0, 96000.0 })
        {
            const auto ir = cabinetAt (ownRate);
            prepare (ownRate);
            load ({ ir });
            const auto own = shaped();
            const auto ownLevels = sixthOctaveLevels (own, ownRate);

            if (!normalised)
            {
                EXPECT_EQ (own, signalOf (floatRows ({ ir })));
            }

            for (const double newRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
            {
                prepare (newRate);
                const auto resampled = shaped();
                const auto levels = sixthOctaveLevels (resampled, newRate);
                const auto where =
                    juce::String (ownRate) + " at " + juce::String (newRate) + (normalised ? ", normalised" : "");

                std::vector<double> differences;
                std::ranges::transform (levels, ownLevels, std::back_inserter (differences), std::minus<>());
                const double level = std::reduce (differences.begin(), differences.end()) / 40;
                EXPECT_LT (std::abs (level), 0.1) << where;

                for (const double difference : differences)
                    ASSERT_LT (std::abs (difference - level), 0.2) << where;

                // The phase at a few frequencies, as a delay in samples of the new rate.
                for (const double hz : { 300.0, 1000.0, 3000.0, 8000.0 })
                {
                    const auto ratio = responseAt (resampled, hz, newRate) / responseAt (own, hz, ownRate);
                    EXPECT_LT (std::abs (std::arg (ratio) / (2 * std::numbers::pi * hz) * newRate), 1.0) << where;
                }

                EXPECT_EQ (loader.getTotalLatency(), 0);
            }
        }
    }
}

TEST_F (IRLoader, OneCabinetFromAFileOfAnyRatePlaysAtOneLevelAtEverySessionRateNormalisedOrNot)
{
    std::map<double, Signal> files;

    for (const double fileRate : { 44100.0, 48000.0, 96000.0 })
        files[fileRate] = bandLimitedCabinetAt (fileRate);

    for (const bool normalised : { false, true })
    {
        set (Param::normalize, normalised ? 1.0 : 0.0);
        prepare (48000);
        load ({ files[48000] });
        const auto reference = sixthOctaveLevels (shaped(), 48000);

        for (const auto& [fileRate, file] : files)
        {
            for (const double sessionRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
            {
                prepare (sessionRate);
                setIR (loader, { file }, fileRate);
                const auto levels = sixthOctaveLevels (shaped(), sessionRate);
                const auto where =
                    juce::String (fileRate) + " at " + juce::String (sessionRate) + (normalised ? ", normalised" : "");

                std::vector<double> differences;
                std::ranges::transform (levels, reference, std::back_inserter (differences), std::minus<>());
                const double level = std::reduce (differences.begin(), differences.end()) / 40;
                EXPECT_LT (std::abs (level), 0.1) << where;
                EXPECT_LT (std::ranges::max (differences) - std::ranges::min (differences), 0.2) << where;
            }
        }
    }
}

TEST_F (IRLoader, ShapingFollowsANewRate)
{
    load ({ impulse (100) });
    set (Param::position, 0.5);
    prepare (88200);
    EXPECT_EQ (shaped().size(), 200u + 2048u - 1u);
}

TEST_F (IRLoader, LimitsAWavFileButNotACwavFileAndSurvivesABadOne)
{
    const TemporaryFolder folder;
    const auto row = decayingNoise (3000);
    const auto samples = floatRows ({ row, row, row, row });
    writeWavFile (folder.file ("a.wav"), samples, 44100, 32);

    DumpObj container;
    container.setFloatBuffer ("ir", samples);
    container.setDouble ("fs", 44100.0);
    container.saveToFile (folder.file ("a.cwav"));

    const auto shape = [this]
    {
        const auto raw = loader.irProcessorChain().getRawView();
        return std::pair (raw.rows, raw.length);
    };

    prepare (44100);
    loader.loadWavFile (folder.file ("a.wav"), 2000);
    EXPECT_EQ (shape(), std::pair (2, 2000));
    loader.loadCwavFile (folder.file ("a.cwav"));
    EXPECT_EQ (shape(), std::pair (4, 3000));

    EXPECT_ANY_THROW (loader.loadWavFile (folder.file ("a.cwav"), 2000));
    EXPECT_LT (relativeError (play (loader, stereoImpulse (3000)).right, row), 1e-5);

    DumpObj lackingTheIR;
    lackingTheIR.setDumpObj ("additional_info", {});
    EXPECT_THROW (loader.loadState (lackingTheIR), miniwl::MErrorCode);
}

TEST_F (IRLoader, PlaysNothingPastThreeSecondsOfACwavFileOrAStateAtAnyRateAndKeepsTheirSamples)
{
    // 65536 samples recorded at 1 kHz would last 65 s: 12.6 million samples at 192 kHz.
    const TemporaryFolder folder;
    const auto row = decayingNoise (65536);
    DumpObj container;
    container.setFloatBuffer ("ir", floatRows ({ row }));
    container.setDouble ("fs", 1000.0);
    container.saveToFile (folder.file ("slow.cwav"));

    prepare (192000);
    loader.loadCwavFile (folder.file ("slow.cwav"));
    EXPECT_EQ (shaped().size(), 3000u * 192);
    EXPECT_EQ (loader.irProcessorChain().getRawView().length, 65536);

    const auto state = loader.saveState ({});
    loader.clearIR();
    loader.loadState (state);
    EXPECT_EQ (shaped().size(), 3000u * 192);
    EXPECT_EQ (loader.irProcessorChain().getRawView().length, 65536);
}

// Files louder than +80 dBFS, which no state of the slot could hold: a cabinet at the largest float from 96 kHz, whose
// samples the fold to 44.1 kHz would raise past it, normalised or not, as a WAV and as a ".cwav" file, and cabinets at
// the session's rate a little too loud, which would shape and play well but not come back with the session. Each is
// refused as a damaged file is: the slot keeps its response and plays as it did. One as loud as a state holds loads.
TEST_F (IRLoader, AFileLouderThanAStateHoldsIsRefusedAndTheSlotPlaysAsItWas)
{
    struct Case
    {
        const char* name;
        double peak, fileRate;
        bool normalised;
    };

    const auto scaledTo = [] (double top, const Signal& ir) { return scaled (top / peak (ir), ir); };

    const Case cases[] { { "a.wav", FLT_MAX, 96000, true },
                         { "b.wav", FLT_MAX, 96000, false },
                         { "c.cwav", FLT_MAX, 96000, true },
                         { "d.wav", 10001, 44100, false },
                         { "e.cwav", 10001, 44100, true } };

    const TemporaryFolder folder;
    const auto good = folder.file ("good.wav");
    writeWavFile (good, floatRows ({ decayingNoise (3000) }), 44100, 32);
    prepare (44100);
    set (Param::mutations, 0);
    loader.loadWavFile (good, 65536);
    const auto saved = loader.saveIR().toBase64();
    const auto input = stereoNoise (8000);
    const auto before = play (loader, input);

    for (const auto& [name, top, fileRate, normalised] : cases)
    {
        const auto file = writeResponseFile (folder.file (name), scaledTo (top, cabinetAt (fileRate)), fileRate);
        set (Param::normalize, normalised ? 1.0 : 0.0);
        EXPECT_ANY_THROW (loadResponseFile (loader, file)) << name;
        set (Param::normalize, 0.0);

        EXPECT_EQ (loader.saveIR().toBase64(), saved) << name;
        loader.reset();
        EXPECT_LT (relativeError (play (loader, input).left, before.left), 1e-9) << name;
    }

    for (const auto* name : { "loudest.wav", "loudest.cwav" })
    {
        const auto file =
            writeResponseFile (folder.file (name), scaledTo (ImpulseResponse::maxStoredPeak, cabinetAt (44100)), 44100);
        loadResponseFile (loader, file);
        EXPECT_EQ (loader.irProcessorChain().getFile(), file);
        EXPECT_NO_THROW (er3::GuitarIRLoader::checkIR (loader.saveIR())) << name;
    }
}

// A file that loads but cannot be shaped at the session's rate, one at 1 kHz in a session at 3 MHz, over 2048 times
// its rate, is refused, as a WAV and as a ".cwav" file: the slot's file, its saved state and its sound are as they
// were. So they are where memory runs short in the shaping of a file and again in the reshaping of the response put
// back, which the next rebuild then shapes as before.
TEST_F (IRLoader, AFileThatCannotBeShapedIsRefusedAndTheSlotPlaysAsItWas)
{
    const TemporaryFolder folder;
    const auto good = writeResponseFile (folder.file ("good.wav"), decayingNoise (300), 44100);
    const auto other = writeResponseFile (folder.file ("other.wav"), decayingNoise (300, 2), 44100);
    prepare (3e6);
    loader.loadWavFile (good, 65536);
    const auto saved = loader.saveIR().toBase64();
    const auto wasShaped = shaped();
    const auto input = stereoNoise (4000);
    const auto before = play (loader, input);
    const auto playsAsItWas = [&] (const char* what)
    {
        EXPECT_EQ (loader.irProcessorChain().getFile(), good) << what;
        EXPECT_EQ (loader.saveIR().toBase64(), saved) << what;
        loader.reset();
        EXPECT_LT (relativeError (play (loader, input).left, before.left), 1e-6) << what;
    };

    for (const auto* name : { "slow.wav", "slow.cwav" })
    {
        EXPECT_ANY_THROW (
            loadResponseFile (loader, writeResponseFile (folder.file (name), decayingNoise (500, 3), 1000)));
        playsAsItWas (name);
    }

    if (!LargeAllocationsFail::works)
        GTEST_SKIP() << "the allocator cannot be made to fail here";

    {
        // More than either file's samples, less than either response as shaped.
        const LargeAllocationsFail shortOfMemory (16 << 10);
        EXPECT_THROW (loader.loadWavFile (other, 65536), std::bad_alloc);
    }

    EXPECT_TRUE (loader.irProcessorChain().isStale (3e6)) << "the reshaping failed too";

    playsAsItWas ("short of memory");
    loader.rebuildProcessedIR();
    EXPECT_EQ (shaped(), wasShaped);
}

TEST_F (IRLoader, NormalisesBeforeTheBuiltInFiltersAndNeverAfter)
{
    const auto ir = decayingNoise (700);
    const double energy = std::inner_product (ir.begin(), ir.end(), ir.begin(), 0.0);
    prepare (44100);
    load ({ ir });
    set (Param::normalize, 1.0);
    set (Param::mutations, 7);
    set (Param::mirtMix, 0.5);

    const auto filters = convolve (builtInFile ("Mutations/07_Hard1.wav"),
                                   mixOf (0.5, impulse (1024, 1), 0.5, builtInFile ("MIRT.wav")));
    // Its energy is that of the same response at 48 kHz: the sum of squares at 44.1 kHz times 44.1 / 48.
    expectShapedBy (scaled (1.0 / std::sqrt (std::numbers::pi * energy * 44100 / 48000), ir), filters);
}

// Responses at rates that no slot loads: the load is refused, and whatever moves afterwards, on the message thread or
// in a prepare, leaves the slot playing what it played.
TEST_F (IRLoader, AResponseThatCannotBeShapedKeepsTheSlotAsItWas)
{
    prepare (48000);
    setIR (loader, { decayingNoise (3000) }, 48000);
    const auto input = stereoNoise (8000);
    const auto before = play (loader, input);

    for (const double unusableRate : { 1.0, 1e12 })
    {
        EXPECT_ANY_THROW (setIR (loader, { decayingNoise (500) }, unusableRate));
        for (const auto param : { Param::position, Param::smooth, Param::normalize })
            EXPECT_NO_THROW (set (param, 0.3));
        EXPECT_NO_THROW (prepare (48000));
        set (Param::position, 0.0);
        set (Param::smooth, 0.0);
        set (Param::normalize, 0.0);

        loader.reset();
        EXPECT_LT (relativeError (play (loader, input).left, before.left), 1e-9) << unusableRate;
    }
}

// A response at 1 kHz, which loads, prepared at rates that no table resamples it to (over 2048 times its own): each
// prepare and each move of its shaping fails, and the slot plays on as it was. That is told once for each run of
// failures, and again after a shaping that succeeded.
TEST_F (IRLoader, AShapingThatFailsKeepsTheSlotAsItWasAndIsToldOnce)
{
    int told = 0;
    loader.whenShapingFails ([&] { ++told; });
    prepare (48000);
    setIR (loader, { decayingNoise (3000) }, 1000);
    const auto input = stereoNoise (8000);
    const auto before = play (loader, input);
    const auto playsAsItWas = [&]
    {
        loader.reset();
        return relativeError (play (loader, input).left, before.left) < 1e-9;
    };
    constexpr Param shaping[] { Param::position, Param::smooth, Param::normalize, Param::mirtMix };

    for (int round = 1; round <= 2; ++round)
    {
        EXPECT_NO_THROW (prepare (1e9));
        EXPECT_EQ (told, round);
        for (const auto param : shaping)
        {
            const double was = loader.getParam (param)->getValue();
            for (const double value : { 0.3, 0.6, was })
                EXPECT_NO_THROW (set (param, value));
        }
        EXPECT_NO_THROW (prepare (3e6));
        EXPECT_EQ (told, round) << "once for the whole run";
        EXPECT_TRUE (playsAsItWas());

        prepare (48000);
        EXPECT_EQ (told, round);
        EXPECT_TRUE (playsAsItWas());
    }
}
