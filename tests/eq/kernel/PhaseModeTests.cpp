/*
 * Checks what the kernel puts out in its minimum, analog, mix and linear phase modes, mostly by
 * sending an impulse through it and comparing the response with the analog bell. Without a
 * scheduled job, setPhaseMode of the fixture prepares the kernel again, so the tests set up bands
 * and flags first and can measure at once. The PhaseModeThreads tests call schedule instead and
 * have to wait for the change to arrive. The delay of a mode shows in its response: 255 samples
 * for mix, 2047 for linear, 63 or 64 for analog.
 */
#include "KernelFixture.h"
#include "eq/bands/MixPhase.h"
#include "support/MessagePump.h"
#include "support/Scripts.h"
#include "support/TemporaryFolder.h"

#include <cstdio>
#include <functional>
#include <numbers>
#include <thread>

using namespace dsp1d;
using namespace test;

namespace
{
double asymmetryAbout (const Signal& response, std::ptrdiff_t centre)
{
    // Reads the samples before the centre backwards, so that centre - 1 meets centre + 1, centre -
    // 2 meets centre + 2 and so on. The centre sample itself takes no part. The response must be
    // longer than centre.
    return maxDifference (Signal (response.rend() - centre, response.rend()),
                          std::span (response).subspan (static_cast<std::size_t> (centre + 1)));
}
} // namespace

TEST (ChirpInverseDft, UndoesADirectTransformOfAnyLength)
{
    // Covers even and odd lengths, and lengths that are powers of two and others that are not.
    for (const int length : { 2, 63, 64, 255 })
    {
        const auto original = noise (length);
        std::vector<MyComplex<double>> bins;

        // The signal is real, so the bins from 0 to length / 2 determine the rest, which are their
        // conjugates. A length of 63 needs 32 bins and one of 64 needs 33.
        for (int k = 0; k <= length / 2; ++k)
        {
            // With the length as the sample rate, frequency k is exactly bin k of the transform.
            const auto bin = responseAt (original, k, length);
            bins.push_back ({ bin.real(), bin.imag() });
        }

        Signal restored (original.size());
        ChirpInverseDft (length).inverse (restored.data(), bins.data());
        EXPECT_LT (maxDifference (restored, original), 1e-12) << length;
    }
}

TEST (PhaseMode, TheMixWeightFallsAcrossTheCrossover)
{
    // At a rate of 48000 the weight is 1 at 1000 Hz and has fallen to one half at 2000 Hz. At half
    // the rate it is 0, yet at 9000 Hz with a rate of 16000, beyond half the rate, it is 1 again.
    // In linear mode it is 1 at 9000 Hz.
    EXPECT_EQ (mixPhaseCrossoverWeight (1000, 48000, PhaseMode::mix, 3), 1.0);
    EXPECT_EQ (mixPhaseCrossoverWeight (2000, 48000, PhaseMode::mix, 3), 0.5);
    EXPECT_EQ (mixPhaseCrossoverWeight (16000, 32000, PhaseMode::mix, 0), 0.0);
    EXPECT_EQ (mixPhaseCrossoverWeight (9000, 16000, PhaseMode::mix, 0), 1.0);
    EXPECT_EQ (mixPhaseCrossoverWeight (9000, 48000, PhaseMode::linear, 3), 1.0);
}

TEST (PhaseMode, AnalogMatchesTheAnalogBellInMagnitudeAndPhase)
{
    for (const bool longer : { false, true })
    {
        Eq eq;
        // The flag is replaced before setPhaseMode, so that the preparation there already finds
        // the wanted length.
        eq.kernel.makeupLengthFlag = AParam::create ("EQ 2x", ParamInfo::makeEnableSwitch (longer));
        eq.addBell (0, 10000, 12);
        eq.setPhaseMode (PhaseMode::analog);

        const auto response = eq.impulseResponse().left;
        EXPECT_LT (distanceFromBell (response, 10000, 12), 0.05);

        for (double f = 20; f <= 20000; f *= 1.2)
        {
            // The pure delay of the mode is taken out before the phases are compared, 64 samples
            // with the longer make-up and 63 otherwise. What is left must stay within 0.3 degrees
            // of the bell's own phase.
            const auto delay = std::polar (1.0, -2 * std::numbers::pi * f * (longer ? 64 : 63) / Eq::rate);
            EXPECT_NEAR (std::arg (responseAt (response, f, Eq::rate) / (bellAt (f, 10000, 12) * delay)) * 180
                             / std::numbers::pi,
                         0, 0.3)
                << f;
        }
    }
}

TEST (PhaseMode, EachModesImpulseResponseIsTheFirItDescribes)
{
    struct Case
    {
        const char* name;
        PhaseMode mode;
        bool longer;
        int length;
        float frequency = 10000, gainDb = 12;
    };

    TemporaryFolder data;
    const auto file = data.file ("responses.txt");
    juce::String text;

    for (const auto& c : { Case { "minimum", PhaseMode::minimum, false, 2048 },
                           { "analog", PhaseMode::analog, false, 2048 },
                           { "analog-longer", PhaseMode::analog, true, 2048 },
                           { "mix", PhaseMode::mix, false, 1024 },
                           { "linear", PhaseMode::linear, false, 4096 },
                           { "half", PhaseMode::minimum, false, 2048, 2000, 6 },
                           { "mix-split", PhaseMode::mix, false, 2048, 2000, 12 } })
    {
        Eq eq;
        eq.kernel.makeupLengthFlag = AParam::create ("EQ 2x", ParamInfo::makeEnableSwitch (c.longer));
        eq.addBell (0, c.frequency, c.gainDb);
        eq.setPhaseMode (c.mode);

        // One line per case: name, rate, frequency and gain, then all samples, separated by
        // spaces. The script that reads the file relies on this order.
        text << c.name << " " << Eq::rate << " " << c.frequency << " " << c.gainDb;

        for (const double sample : eq.impulseResponse (c.length).left)
        {
            // Seventeen significant digits bring a double back unchanged. The longest result, with
            // space, sign, point and a three-digit exponent, has 25 characters, so 32 leave room
            // for the terminator.
            char digits[32];
            std::snprintf (digits, sizeof (digits), " %.17g", sample);
            text << digits;
        }

        text << "\n";
    }

    // Stops here on failure, as the script would have nothing to read.
    ASSERT_TRUE (file.replaceWithText (text));
    EXPECT_EQ (runPythonScript ("tests/eq/fixtures/phase_modes.py", { file.getFullPathName() }), "ok");
}

TEST (PhaseMode, MixAndLinearAreSymmetricWithTheBellsMagnitude)
{
    for (const auto& [mode, delay] : { std::pair (PhaseMode::mix, 255), std::pair (PhaseMode::linear, 2047) })
    {
        Eq eq;
        // The band sits on the left alone, so the right channel must come out as the bare impulse,
        // delayed by the same amount as the left.
        eq.addBell (0, 10000, 12, ChannelMode::left);
        eq.setPhaseMode (mode);

        const auto response = eq.impulseResponse();
        EXPECT_LT (asymmetryAbout (response.left, delay), 1e-6);
        EXPECT_LT (distanceFromBell (response.left, 10000, 12), 0.05);
        EXPECT_LT (maxDifference (response.right, impulse (8192, delay)), 1e-9);
    }
}

TEST (PhaseMode, AMakeUpThatFollowedEditsEqualsOneDesignedAfresh)
{
    using Edit = std::function<void (Eq&)>;
    // The edits build on one another and their order matters: a band must be added before a later
    // entry changes it. They touch gain, placement, switch and width on purpose, since each of
    // these can alter what the make-up has to contain.
    const std::vector<Edit> edits {
        [] (Eq& eq) { eq.addBell (0, 1000, 6); },
        [] (Eq& eq) { eq.addBell (1, 3000, -6, ChannelMode::left); },
        [] (Eq& eq) { eq.kernel.getBand (0).getParam (Id::gain)->setValue (9.0); },
        [] (Eq& eq) { eq.kernel.getBand (1).getParam (Id::stereoPlacement)->setIndex (ChannelMode::right); },
        [] (Eq& eq) { eq.addBell (2, 6000, 4, ChannelMode::side); },
        [] (Eq& eq) { eq.kernel.getBand (0).getParam (Id::enabled)->setBool (false); },
        [] (Eq& eq) { eq.kernel.getBand (1).getParam (Id::panWidth)->setValue (0.5); },
        [] (Eq& eq) { eq.kernel.getBand (2).getParam (Id::gain)->setValue (-3.0); },
    };

    for (const auto mode : { PhaseMode::analog, PhaseMode::mix })
    {
        Eq edited, fresh;
        // One kernel is in the mode from the start and lives through the edits one by one. The
        // other gets its mode after the last edit and is designed in one go.
        edited.setPhaseMode (mode);

        for (const auto& edit : edits)
        {
            edit (edited);
            edit (fresh);
            // The 8192 samples of silence give the make-up time to follow this edit before the
            // next one comes.
            edited.run ({ Signal (8192), Signal (8192) });
        }

        fresh.setPhaseMode (mode);
        const auto expected = fresh.impulseResponse(), response = edited.impulseResponse();
        EXPECT_LT (maxDifference (response.left, expected.left), 1e-12);
        EXPECT_LT (maxDifference (response.right, expected.right), 1e-12);
    }
}

TEST (PhaseMode, ASideBandIsMadeUpInTheMidSidePassAlone)
{
    Eq eq;
    eq.addBell (0, 10000, 12, ChannelMode::side);
    eq.setPhaseMode (PhaseMode::mix);
    // Equal channels have no side signal, so the band has nothing to work on and the impulse is
    // merely delayed.
    EXPECT_LT (maxDifference (eq.impulseResponse().left, impulse (8192, 255)), 1e-9);

    auto negative = impulse (8192);
    // Opposite impulses are pure side signal, so the left output shows the full bell.
    negative[0] = -1;
    EXPECT_LT (distanceFromBell (eq.run ({ impulse (8192), negative }).left, 10000, 12), 0.05);
}

TEST (PhaseModeThreads, TheWorkerSwapsTheModeInAndFollowsABandsChanges)
{
    Eq eq;
    auto& band = eq.addBell (0, 1000, 12);
    eq.kernel.schedule();
    // Sets the parameter directly instead of calling setPhaseMode, which would prepare the kernel
    // here and leave the worker nothing to do.
    eq.kernel.getParam (ZEQKernel::phaseModeId)->setIndex (static_cast<int> (PhaseMode::linear));

    for (const double gainDb : { 12.0, -6.0 })
    {
        band.getParam (Id::gain)->setValue (gainDb);

        EXPECT_TRUE (pumpUntil (
            [&]
            {
                const auto response = eq.impulseResponse().left;
                // The peak is checked first because silence would count as perfectly symmetric.
                // Symmetry about 2047 shows that linear mode is in, and the distance shows that
                // the current gain has arrived.
                return peak (response) > 0.1 && asymmetryAbout (response, 2047) < 1e-6
                       && distanceFromBell (response, 1000, gainDb) < 0.1;
            }));
    }
}

TEST (PhaseModeThreads, SettingsPreparationAndCurvesMayRaceWithTheAudio)
{
    Eq eq;
    auto& band = eq.addBell (0, 1000, 6);
    eq.addBell (1, 3000, 6, ChannelMode::mid).getParam (Id::dynamicOn)->setBool (true);
    eq.kernel.schedule();

    // Declared after eq, so it is destroyed first: its destructor requests the stop and joins
    // while the kernel still exists.
    std::jthread audio (
        [&] (const std::stop_token& stop)
        {
            while (!stop.stop_requested())
            {
                EXPECT_LT (peak (eq.run (stereoNoise (256)).left), 20.0);
                std::this_thread::yield();
            }
        });

    for (int step = 0; step < 24; ++step)
    {
        // Modes repeat after four steps and the other switch after three, so 24 steps meet each of
        // the twelve combinations twice.
        eq.kernel.getParam (ZEQKernel::phaseModeId)->setIndex (step % 4);
        eq.kernel.getParam (ZEQKernel::doubleDoubleId)->setBool (step % 3 == 0);
        band.getParam (Id::gain)->setValue (step % 7);

        float value = 0, frequency = 1000;
        eq.kernel.getCombinedResponse (&value, &frequency, 1, false, ZEQKernel::BandView::mid);

        if (step % 5 == 0)
            eq.kernel.prepare (44100, 2, 32 + step);

        pumpFor (std::chrono::milliseconds (12));
    }
}

TEST (PhaseMode, ADynamicBandKeepsAllOfItsGainInItsOwnFilter)
{
    // No make-up takes in a dynamic band, so "Mix" only delays it. With ranges of 0 dB it sounds like the static band.
    Eq minimum, mix;
    minimum.addBell (0, 10000, 12);
    mix.addBell (0, 10000, 12).getParam (Id::dynamicOn)->setBool (true);
    mix.setPhaseMode (PhaseMode::mix);

    // Shifts the plain response by the delay of mix mode and cuts it back to the length of the
    // measured one.
    auto expected = minimum.impulseResponse().left;
    expected.insert (expected.begin(), 255, 0.0);
    expected.resize (8192);
    EXPECT_LT (maxDifference (mix.impulseResponse().left, expected), 1e-9);
}
