/*
 * Tests the matching equaliser from its parts up to the whole: the kernel that turns two spectra
 * into a curve and a filter, the analyser that averages spectra from audio, and the minimum-phase
 * design, then the matcher that joins them to parameters, captures, saved state and listeners. The
 * matcher's tests share a fixture holding an edit lock and a prepared matcher. Listeners are
 * called from the message loop, so a test has to pump it before it can see a change announced. The
 * MatcherThreads tests add a second thread, which plays audio or ends a listener meanwhile.
 */
#include "cabinet/match/EQMatcher.h"

#include "framework/wav/WavFile.h"
#include "support/AllocationGuard.h"
#include "support/MessagePump.h"
#include "support/Signals.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>

using namespace dsp1d;
using er3::EQMatcher;
using Param = EQMatcher::Param;
using Capture = EQMatcher::CaptureState;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256, bins = EQMatcher::numBins;

// The bin nearest to a frequency at 48 kHz, whatever rate the matcher was prepared for. With a
// filter of 4096 taps, 2 kHz falls at 170.67 and gives bin 171.
int binAt (double frequency)
{
    return (int) std::lround (frequency / sampleRate * EQMatcher::firLength);
}

/** A hump of 6 dB at 2 kHz and a dip at 400 Hz, on top of a level. */
ABuffer<float> smoothSpectrum (float levelDb)
{
    ABuffer<float> db (1, bins);
    for (int bin = 0; bin < bins; ++bin)
    {
        // The 0.01 keeps the logarithm finite at bin 0.
        const auto octavesFrom = [bin] (double centre) { return std::log2 ((bin + 0.01) / binAt (centre)); };
        // One octave from its centre the hump has fallen to 6 / e, about 2.2 dB. At 400 Hz hardly
        // any of it is left, so the two centres lie 10 dB apart, which is the figure the tests
        // look for.
        db[0][bin] = levelDb
                     + (float) (6.0 * std::exp (-std::pow (octavesFrom (2000.0), 2.0))
                                - 4.0 * std::exp (-std::pow (octavesFrom (400.0), 2.0)));
    }
    return db;
}

template <typename T>
ABuffer<T> flatSpectrum (T levelDb)
{
    ABuffer<T> db (1, bins);
    db.view().fill (levelDb);
    return db;
}

bool same (const ABuffer<float>& a, const ABuffer<float>& b)
{
    // An exact comparison of the first rows, with no tolerance, for spectra that have to come back
    // bit for bit.
    return std::ranges::equal (a.view().rowSpan (0), b.view().rowSpan (0));
}

struct Matcher : testing::Test
{
    Matcher() { prepare (sampleRate); }

    /** As a plug-in does, under its edit lock, which is always taken before a module's lock. */
    void prepare (double rate)
    {
        const std::scoped_lock edit (editLock);
        matcher->prepare (rate, blockSize);
    }

    /** Plays on the main pair and the side-chain pair, and returns the right output. */
    test::Signal play (const test::Signal& main, const test::Signal& sideChain = {})
    {
        // Rows 0 and 1 are the main pair, 2 and 3 the side chain. An empty side chain copies
        // nothing and leaves its rows as constructed; one longer than the main signal would not
        // fit.
        ABuffer<double> input (4, (int) main.size()), output (2, (int) main.size());
        for (int channel = 0; channel < 4; ++channel)
            std::ranges::copy (channel < 2 ? main : sideChain, input[channel]);

        // The guard begins after the buffers are made and is read before the result is built, as
        // both of these allocate. It covers the processing call alone.
        const test::AllocationGuard guard;
        matcher->processBuffers (output, input);
        EXPECT_EQ (guard.count(), 0);
        return { output[1], output[1] + output.length() };
    }

    void awaitUpdate()
    {
        // The waiter is made after the change it waits for, so it counts on the notice still being
        // on its way through the message loop. Pumping the loop before this call could let the
        // notice pass unheard.
        struct Waiter : EQMatcher::Listener
        {
            using Listener::Listener;
            void matcherChanged (EQMatcher&) override { heard = true; }
            bool heard = false;
        } waiter (*matcher);

        // A failed assertion leaves this helper but not the test that called it, which then runs
        // on.
        ASSERT_TRUE (test::pumpUntil ([&] { return waiter.heard; }));
    }

    void loadBothSides()
    {
        // The source is flat, so the shape of the match curve comes from the target's hump and dip
        // alone.
        matcher->setSourceSpectrum (flatSpectrum (-50.0f), sampleRate);
        matcher->setTargetSpectrum (smoothSpectrum (-30.0f), sampleRate);
        awaitUpdate();
    }

    // Declared before the matcher, which is built from it: members are made in this order and
    // destroyed in reverse, so the lock is there for the matcher's whole life.
    const EditLock editLock = EditLock::create();
    miniwl::RefPtr<EQMatcher> matcher = miniwl::makeRef<EQMatcher> (editLock);
};

using MatcherThreads = Matcher;
} // namespace

TEST (EQMatchKernel, RemovesTheLevelThenLimitsAndFadesTheCurve)
{
    auto target = flatSpectrum (10.0);
    // Bins at the edges of the matched band, all 8 dB above the level. They come out as 0, 4 and 8
    // dB at bins 3, 4 and 5, and as 4 and 0 dB at bins 1860 and 2048, which traces the fades.
    for (const auto bin : { 3, 4, 5, 1860, 2048 })
        target[0][bin] += 8.0;
    // 50 dB over the level comes out at the range of 18 dB. The 18 dB under it, just at the range,
    // comes out at -16.5, so the limit already bends the curve before it is reached, while 8 dB
    // passes unchanged.
    target[0][600] += 50.0;
    target[0][601] -= 18.0;

    er3::EQMatchKernel kernel;
    kernel.settings = { .fftSize = 4096,
                        .rangeDb = 18.0,
                        .smoothing = 0.0,
                        .removeLevel = true,
                        .lowThresholdHz = 50.0,
                        .highThresholdHz = 20000.0 };
    kernel.compute (target, flatSpectrum (0.0), false);

    for (const auto& [bin, db] : { std::pair { 3, 0.0 },
                                   { 4, 4.0 },
                                   { 5, 8.0 },
                                   { 100, 0.0 },
                                   { 600, 18.0 },
                                   { 601, -16.5 },
                                   { 1860, 4.0 },
                                   { 2048, 0.0 } })
        EXPECT_NEAR (kernel.getCurveDb()[0][bin], db, 1e-9) << bin;

    // The range limits the shape around the level and not the level itself. Bin 600 holds 60 dB,
    // 10 of level and 50 of shape: a range of zero removes the shape, and the level, no longer
    // taken out, leaves 10.
    kernel.settings.rangeDb = 0.0;
    kernel.settings.removeLevel = false;
    kernel.compute (target, flatSpectrum (0.0), false);
    EXPECT_NEAR (kernel.getCurveDb()[0][600], 10.0, 1e-9);
    // A flat curve of 10 dB is a plain gain, so the first tap is 10^(10/20), about 3.16.
    EXPECT_NEAR (kernel.getFir()[0][0], std::pow (10.0, 0.5), 1e-5);
}

TEST (IIRMeanSpectrum, RisesToTheLouderChannelAndFallsSlowly)
{
    IIRMeanSpectrum<float> analyser;
    analyser.initialise (2, 4096, WindowType::hann, false);
    analyser.setSampleRate (sampleRate);

    constexpr int bin = 171;
    constexpr double frequency = bin * sampleRate / 4096;
    // The analyser keeps its average between calls, so the three checks below depend on their
    // order. The tone is in the second channel and the first stays silent, which shows that the
    // louder one counts.
    const auto levelAfter = [&] (double seconds, double amplitude)
    {
        ABuffer<double> audio (2, (int) (seconds * sampleRate));
        std::ranges::copy (test::sine (audio.length(), frequency, sampleRate, amplitude), audio[1]);
        analyser.process (audio);
        // Takes out the analyser's tilt of 3 dB per octave about 1 kHz, some 3 dB at this bin, so
        // that the result compares with the tone's own level.
        return analyser.getSpectrumDb()[0][bin] - 3.0 * std::log2 (frequency / 1000.0);
    };

    // A tone at 0.0009, about -61 dB, is too quiet to count and leaves the spectrum at its floor.
    EXPECT_LT (levelAfter (1.0, 0.0009), -299.0);
    EXPECT_NEAR (levelAfter (2.0, 0.5), test::toDb (0.5), 0.02);
    // Six seconds of a fall with a time constant of 60 s: the average goes from 0.5 towards 0.1 by
    // a factor of exp(-6/60) and stands near 0.46.
    EXPECT_NEAR (levelAfter (6.0, 0.1), test::toDb (0.1 + 0.4 * std::exp (-0.1)), 0.02);
}

TEST (IIRMeanSpectrum, EachHopAddsTheTiltedSpectrumOfTheLastFrameWithA150MsRise)
{
    constexpr int frame = 4096, hop = 1024, bin = 171;
    constexpr double frequency = bin * sampleRate / frame, amplitude = 0.5;
    IIRMeanSpectrum<float> analyser;
    analyser.initialise (2, frame, WindowType::hann, false);
    analyser.setSampleRate (sampleRate);

    // A direct sum over a frame of the sliding window, which is silent before the tone starts.
    const auto tone = test::sine (12 * hop, frequency, sampleRate, amplitude);
    const auto magnitudeAfter = [&] (int hops)
    {
        std::complex<double> sum;
        double windowSum = 0.0;
        for (int n = 0; n < frame; ++n)
        {
            // The window is symmetric, with zeros at both ends, hence the division by frame - 1.
            // The transform below divides by the frame itself.
            const double w = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * n / (frame - 1));
            // After the first hop the frame starts at sample -3072, so three quarters of it is
            // silence. From the fourth hop on it is full of tone.
            const int at = hops * hop - frame + n;
            sum += w * (at < 0 ? 0.0 : tone[(std::size_t) at])
                   * std::polar (1.0, -2.0 * std::numbers::pi * bin * n / frame);
            windowSum += w;
        }
        // Dividing by the window's sum and doubling, for the half of a real tone that lies at
        // negative frequencies, makes a sine at the bin's centre read as its amplitude.
        return 2.0 * std::abs (sum) / windowSum;
    };

    const double tilt = std::pow (10.0, 3.0 * std::log2 (frequency / 1000.0) / 20.0);
    // There are 46.875 hops in a second, so 150 ms is about 7 hops and the factor about 0.867: a
    // hop moves the average some 13% of the way.
    const double rise = std::exp (-1.0 / (sampleRate / hop * 0.150));
    double average = 0.0;

    for (int hops = 1; hops <= 12; ++hops)
    {
        ABuffer<double> block (2, hop);
        std::copy_n (tone.begin() + (hops - 1) * hop, hop, block[0]);
        analyser.process (block);

        // The average runs over tilted magnitudes and is turned into dB afterwards. Averaging the
        // dB values would give another curve.
        average = rise * average + (1.0 - rise) * tilt * magnitudeAfter (hops);
        ASSERT_NEAR (analyser.getSpectrumDb()[0][bin], test::toDb (average), 0.01) << hops;
    }
}

TEST (IIRMeanSpectrum, SavesWhatItHeardAfterASpectrumItWasGiven)
{
    IIRMeanSpectrum<float> analyser;
    analyser.initialise (2, 4096, WindowType::hann, false);
    analyser.setSampleRate (sampleRate);
    // The given spectrum belongs to 96 kHz. Once audio has been heard at 48 kHz the state has to
    // carry that rate, or a reader would take the bins for twice their frequency.
    analyser.setSpectrumDb (flatSpectrum (-100.0f), 2.0f * (float) sampleRate);

    // As in the test above: two seconds of a tone at a bin's centre settle the average on its level.
    constexpr int bin = 171;
    constexpr double frequency = bin * sampleRate / 4096, amplitude = 0.5;
    ABuffer<double> audio (2, (int) (2.0 * sampleRate));
    std::ranges::copy (test::sine (audio.length(), frequency, sampleRate, amplitude), audio[1]);
    analyser.process (audio);

    const auto state = analyser.writeState();
    EXPECT_EQ (state.get<float> ("mFS"), (float) sampleRate);

    IIRMeanSpectrum<float> restored;
    restored.initialise (2, 4096, WindowType::hann, false);
    restored.setSampleRate (sampleRate);
    restored.readState (state);
    EXPECT_NEAR (restored.getSpectrumDb()[0][bin] - 3.0 * std::log2 (frequency / 1000.0), test::toDb (amplitude), 0.02);
}

TEST_F (Matcher, IsNeutralUntilItHasBothSides)
{
    // A target alone is no match, so the filter has to leave the input as it is.
    matcher->setTargetSpectrum (smoothSpectrum (-30.0f), sampleRate);
    awaitUpdate();
    const auto input = test::noise (8192);
    EXPECT_LT (test::maxDifference (play (input), input), 1e-5);

    matcher->getParam (Param::linearPhase)->setBool (true);
    EXPECT_EQ (matcher->getLatencySamples(), 2048);
    // In linear phase the output is the input 2048 samples late, so the comparison skips that
    // many.
    EXPECT_LT (test::maxDifference (std::span<const double> (play (input)).subspan (2048), input), 1e-5);
}

TEST_F (Matcher, TheFilterFollowsTheCurveInBothPhaseModes)
{
    // At full depth the 10 dB between hump and dip reach the curve undiminished.
    matcher->getParam (Param::depth)->setNormalised (1.0);
    loadBothSides();

    for (const auto linearPhase : { false, true })
    {
        matcher->getParam (Param::linearPhase)->setBool (linearPhase);
        const auto curve = matcher->getMatchCurve();
        EXPECT_NEAR (curve[0][binAt (2000.0)] - curve[0][binAt (400.0)], 10.0, 0.3);

        play (test::Signal (8192)); // the new filter fades in
        const auto response = play (test::impulse (8192));
        // The linear-phase filter has its peak in the middle, at the reported latency, and the
        // other at its first tap.
        EXPECT_EQ (std::ranges::max_element (response) - response.begin(), linearPhase ? 2048 : 0);
        for (auto frequency = 110.0; frequency < 19000.0; frequency *= 1.2)
        {
            const auto bin = binAt (frequency);
            // The bin is passed as a frequency at a rate of 4096, which measures exactly at the
            // bin's centre. Bin 171 stands for 2003.9 Hz at 48 kHz, where rounding to 2 kHz would
            // miss the curve's point.
            EXPECT_NEAR (test::toDb (std::abs (test::responseAt (response, bin, 4096.0))), curve[0][bin], 0.1)
                << frequency;
        }
    }
}

TEST_F (Matcher, CapturesTheSourceFromTheMainInputAndTheTargetFromTheSideChain)
{
    const auto main = test::sine (24000, 1000.0, sampleRate), sideChain = test::sine (24000, 3000.0, sampleRate);
    matcher->getParam (Param::useSideChain)->setBool (true);

    matcher->setCaptureState (Capture::source);
    play (main, sideChain);
    // A side does not count as recorded while its capture is still running, even with half a
    // second heard.
    EXPECT_FALSE (matcher->hasSource());
    matcher->setCaptureState (Capture::target);
    play (main, sideChain);
    // Going idle keeps what was captured, unlike stopCapture, which brings back the earlier
    // spectrum.
    matcher->setCaptureState (Capture::idle);
    awaitUpdate();

    EXPECT_TRUE (matcher->hasSource() && matcher->hasTarget());
    // The curve is target less source: it rises where the side chain had its tone and falls where
    // the main input had its own.
    EXPECT_GT (matcher->getMatchCurve()[0][binAt (3000.0)], 3.0);
    EXPECT_LT (matcher->getMatchCurve()[0][binAt (1000.0)], -3.0);
}

TEST_F (Matcher, CancellingACaptureBringsBackWhatWasThereEvenIfAKnobMoved)
{
    loadBothSides();
    const auto before = matcher->getMatchCurve();

    matcher->setCaptureState (Capture::target);
    play (test::noise (24000));
    // Moving a parameter in mid-capture must not replace the spectrum kept for the cancel with the
    // half-captured noise.
    matcher->getParam (Param::dataFlag)->setBool (false);
    matcher->stopCapture();
    // A further block after the cancel, whose noise must not find its way into the restored
    // target.
    play (test::noise (blockSize));
    awaitUpdate();

    EXPECT_TRUE (matcher->hasTarget());
    for (int bin = 0; bin < bins; ++bin)
        ASSERT_NEAR (matcher->getMatchCurve()[0][bin], before[0][bin], 1e-3) << bin;
}

TEST_F (Matcher, StateLoadedBeforePrepareLosesNoDetail)
{
    ABuffer<float> recording (1, 44100);
    std::ranges::copy (test::noise (44100), recording[0]);
    matcher->setSourceFromAudio (recording, 44100.0f);
    matcher->setTargetSpectrum (smoothSpectrum (-30.0f), sampleRate);
    awaitUpdate();

    const auto restored = miniwl::makeRef<EQMatcher>();
    // No rate is known yet at this point, so the spectra have to be held as saved until the
    // prepare. A move to other bins on the way would show in the exact comparisons below.
    restored->loadState (matcher->saveState());
    restored->prepare (sampleRate, blockSize);

    EXPECT_TRUE (same (restored->getSourceSpectrum(), matcher->getSourceSpectrum()));
    EXPECT_TRUE (same (restored->getMatchCurve(), matcher->getMatchCurve()));
}

TEST_F (Matcher, SpectraComeBackFromASessionAtAnotherRateAsTheyWere)
{
    // Detail from bin to bin, which moving to other bins and back would smear.
    ABuffer<float> detailed (1, bins);
    const auto jitter = test::noise (bins, 7);
    for (int bin = 0; bin < bins; ++bin)
        detailed[0][bin] = -40.0f + 20.0f * (float) jitter[(std::size_t) bin];
    matcher->setSourceSpectrum (detailed, sampleRate);
    matcher->setTargetSpectrum (smoothSpectrum (-30.0f), sampleRate);
    awaitUpdate();

    auto state = matcher->saveState();
    // The state is handed from session to session, through 96 and 44.1 kHz and back to 48 kHz, so
    // losses would add up.
    for (const double rate : { 2.0 * sampleRate, 44100.0, sampleRate })
    {
        const auto session = miniwl::makeRef<EQMatcher>();
        session->prepare (rate, blockSize);
        session->loadState (state);
        state = session->saveState();

        // Back at the first rate the bins mean the same frequencies again and can be compared one
        // by one.
        if (rate == sampleRate)
        {
            const auto source = session->getSourceSpectrum(), target = session->getTargetSpectrum();
            for (int bin = 0; bin < bins; ++bin)
            {
                ASSERT_NEAR (source[0][bin], detailed[0][bin], 0.05) << bin;
                ASSERT_NEAR (target[0][bin], matcher->getTargetSpectrum()[0][bin], 0.05) << bin;
            }
        }
    }
}

TEST_F (Matcher, ASpectrumFileKeepsItsFrequenciesAtAnotherRate)
{
    loadBothSides();
    const test::TemporaryFolder folder;
    matcher->writeTargetSpectrumWav (folder.file ("tone.ref_preset"));

    // The file is read as a WAV file in spite of its extension, and the rate stored in it tells
    // which frequencies its bins stand for.
    auto rate = 0.0f;
    const auto stored = readWavFile (folder.file ("tone.ref_preset"), &rate);
    prepare (2.0 * sampleRate);
    matcher->setSourceSpectrum (stored, rate);

    const auto moved = matcher->getSourceSpectrum();
    // At 96 kHz a bin stands for twice the frequency that binAt assumes: the bins for 1000 and 200
    // Hz, 85 and 17, now lie near 2 kHz and 400 Hz, on the hump and the dip.
    EXPECT_NEAR (moved[0][binAt (1000.0)] - moved[0][binAt (200.0)], 10.0, 0.3);
}

TEST_F (Matcher, AStateThatCountsNeitherSideRecordedIsNeutralWhateverItsSpectraHold)
{
    const test::TemporaryFolder folder;
    matcher->writeSourceSpectrumWav (folder.file ("empty.wav"));
    const auto empty = readWavFile (folder.file ("empty.wav"));
    ASSERT_TRUE (empty.hasShape (1, bins));
    // The peak is the largest magnitude, so a spectrum at -300 dB throughout has a peak of 300.
    EXPECT_EQ (empty.view().peak(), 300.0f);
    EXPECT_TRUE (same (empty, flatSpectrum (-300.0f)));

    loadBothSides();
    auto state = matcher->getAdditionalState();
    // Just the flags are cleared; the spectra stay in the state.
    state.setBool ("mSrcHasRecordedSomething", false);
    state.setBool ("mTargetHasRecordedSomething", false);
    matcher->setAdditionalState (state);

    EXPECT_FALSE (matcher->hasSource() || matcher->hasTarget());
    EXPECT_EQ (matcher->getMatchCurve().view().peak(), 0.0f);
    // The target kept its hump, about -24 dB at 2 kHz, so the flat curve comes from the flags and
    // not from lost data.
    EXPECT_GT (matcher->getTargetSpectrum()[0][binAt (2000.0)], -40.0f);
    const auto input = test::noise (8192);
    EXPECT_LT (test::maxDifference (play (input), input), 1e-5);
}

TEST_F (Matcher, AStateWhoseTargetFailsToReadLeavesTheSourceAsItWas)
{
    loadBothSides();
    auto state = matcher->getAdditionalState();
    auto target = state.getObject ("mTargetAudioRecorder");
    // A rate of zero makes the target unreadable, while the source in the same state is still
    // good.
    target.set ("mFS", 0.0f);
    state.setDumpObj ("mTargetAudioRecorder", target);

    // The source now differs from the one in the state. Were the state's source taken over before
    // its target is read, -50 dB would stand here in place of -20.
    matcher->setSourceSpectrum (flatSpectrum (-20.0f), sampleRate);
    const auto before = matcher->getSourceSpectrum();
    EXPECT_THROW (matcher->setAdditionalState (state), int);
    EXPECT_TRUE (same (matcher->getSourceSpectrum(), before));
}

TEST_F (Matcher, RefusesSpectraThatDoNotFit)
{
    loadBothSides();
    const auto before = matcher->getSourceSpectrum();

    EXPECT_THROW (matcher->setSourceSpectrum (ABuffer<float> (1, 100), sampleRate), int);
    // The spectrum itself fits here, so the refusal is due to the rate.
    EXPECT_THROW (matcher->setSourceSpectrum (flatSpectrum (0.0f), NAN), int);

    auto state = matcher->getAdditionalState();
    auto analyser = state.getObject ("mSrcAudioRecorder");
    analyser.setFloatBuffer ("mSpecDB", ABuffer<float> (1, 100));
    state.setDumpObj ("mSrcAudioRecorder", analyser);
    EXPECT_THROW (matcher->setAdditionalState (state), int);

    EXPECT_TRUE (same (matcher->getSourceSpectrum(), before));
}

TEST_F (MatcherThreads, EditsDuringACaptureLeaveTheAudioFinite)
{
    // Declared first, so that it plays through all the rounds. Its destructor asks it to stop and
    // joins it before the fixture goes. play also checks for allocations on this thread.
    const std::jthread audio (
        [this] (const std::stop_token& stop)
        {
            while (!stop.stop_requested())
                EXPECT_TRUE (test::allFinite (play (test::noise (2048))));
        });

    for (int round = 0; round < 20; ++round)
    {
        matcher->setCaptureState (round % 2 == 0 ? Capture::source : Capture::target);
        matcher->getParam (Param::smooth)->setNormalised (round / 20.0);
        // Loading the matcher's own state in mid-capture replaces both analysers' contents while
        // the audio thread may be feeding one.
        matcher->setAdditionalState (matcher->getAdditionalState());
        matcher->clearSource();
        loadBothSides();
    }
}

namespace
{
/** What a listener's calls and its end leave behind, outside of it. */
struct Heard
{
    // Atomic, since the message thread and the thread that ends the listener both use them.
    std::atomic<int> calls { 0 };
    std::atomic<bool> ended { false }, endedDuringACall { false };
};

/** A listener whose call does `work` and then notes whether the listener ended meanwhile. */
struct Held final : EQMatcher::Listener
{
    Held (EQMatcher& matcher, Heard& noted, std::function<void()> callsWork)
        : Listener (matcher), heard (noted), work (std::move (callsWork))
    {}

    ~Held() override
    {
        // This has to come first: a call still running needs `work`, which is gone by the time the
        // base class is destroyed. Setting `ended` after it marks the point from which no other
        // thread's call may be running.
        detach();
        heard.ended = true;
    }

    void matcherChanged (EQMatcher&) override
    {
        // The work may end this listener.
        auto& noted = heard;
        ++noted.calls;
        work();
        // Goes through the reference taken before the work, as the members may no longer exist.
        noted.endedDuringACall = noted.ended.load();
    }

    Heard& heard;
    std::function<void()> work;
};

/** Long enough for an end that does not wait to be over. */
void waitForAnEnd (const Heard& heard)
{
    // An end that waits for the call cannot finish while the call sits here, so the full 300 ms
    // pass in the good case. An end that does not wait is noticed within them.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);
    while (!heard.ended && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}
} // namespace

TEST_F (MatcherThreads, AListenerEndedOnAnotherThreadWaitsForItsCallAndHearsNothingAfter)
{
    Heard heard;
    std::atomic<bool> called { false };
    auto listener = std::make_unique<Held> (*matcher, heard,
                                            [&]
                                            {
                                                called = true;
                                                waitForAnEnd (heard);
                                            });
    matcher->setSourceSpectrum (flatSpectrum (-50.0f), sampleRate);
    {
        const std::jthread ending (
            [&]
            {
                // The end must not start before the call is under way, or there would be nothing
                // for it to wait for.
                while (!called)
                    std::this_thread::yield();
                listener.reset();
            });
        ASSERT_TRUE (test::pumpUntil ([&] { return heard.ended.load(); }));
    }
    EXPECT_FALSE (heard.endedDuringACall);

    // A call that is posted but has not begun when the listener ends.
    Heard later;
    listener = std::make_unique<Held> (*matcher, later, [] {});
    matcher->setTargetSpectrum (flatSpectrum (-40.0f), sampleRate);
    // Joined at once, before the message loop is pumped again, so the listener is gone while its
    // call is still queued.
    std::jthread ([&] { listener.reset(); }).join();
    test::pumpFor (std::chrono::milliseconds (100));
    EXPECT_EQ (later.calls, 0);
}

// The call takes the edit lock, as the view model's does to read the match curve.
TEST_F (MatcherThreads, AListenerEndedUnderTheEditLockIsNotCalledOnceTheLockIsFree)
{
    Heard heard;
    auto listener = std::make_unique<Held> (*matcher, heard, [&] { matcher->getMatchCurve(); });
    const std::jthread ending (
        [&]
        {
            const std::scoped_lock edit (editLock);
            // A prepare notifies at once.
            matcher->prepare (sampleRate, blockSize);
            // Meanwhile the message thread takes up the call and waits for the lock.
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            // If this waited for a call that itself waits for the lock held here, neither thread
            // could go on.
            listener.reset();
        });
    ASSERT_TRUE (test::pumpUntil ([&] { return heard.ended.load(); }));
    test::pumpFor (std::chrono::milliseconds (50));
    EXPECT_FALSE (heard.endedDuringACall);
    // A call is counted before its work asks for the lock, so zero means that the listener was not
    // entered at all, even though the message thread had been waiting to call it.
    EXPECT_EQ (heard.calls, 0);
}

TEST_F (Matcher, AListenerMayEndInItsOwnCall)
{
    Heard heard;
    std::unique_ptr<Held> listener;
    // The end comes from inside the call it would otherwise wait for, so detach has to tell this
    // case apart or it would never return.
    listener = std::make_unique<Held> (*matcher, heard, [&] { listener.reset(); });
    matcher->setSourceSpectrum (flatSpectrum (-50.0f), sampleRate);
    ASSERT_TRUE (test::pumpUntil ([&] { return heard.ended.load(); }));

    // A change after the end: the count must stay at the one call that ended the listener.
    matcher->setTargetSpectrum (flatSpectrum (-40.0f), sampleRate);
    test::pumpFor (std::chrono::milliseconds (100));
    EXPECT_EQ (heard.calls, 1);
}

TEST (MinPhaseDesigner, TurnsTheMagnitudeOfAPoleAndAZeroIntoTheirCausalResponse)
{
    // (1 - 0.9/z) / (1 - 0.5/z), 6 dB up: its taps are g, then -0.4 g 0.5^(n-1).
    constexpr int size = 4096;
    constexpr double gain = 1.9952623149688795; // +6 dB
    const auto magnitudeDb = [] (double omega)
    {
        // The squared magnitude of 1 - root/z on the unit circle. Being a power, it takes 10 log10
        // where the gain takes 20.
        const auto powerOf = [omega] (double root) { return 1.0 - 2.0 * root * std::cos (omega) + root * root; };
        return 20.0 * std::log10 (gain) + 10.0 * std::log10 (powerOf (0.9) / powerOf (0.5));
    };

    std::vector<double> curve (size / 2 + 1), fir (size);
    for (int k = 0; k <= size / 2; ++k)
        curve[(std::size_t) k] = magnitudeDb (2.0 * std::numbers::pi * k / size);

    er3::MinPhaseDesigner designer;
    designer.init (size, WindowType::kaiser20);
    designer.designRow (fir, curve, -300.0);

    // Then they are faded out by the falling half of a window twice as long.
    ABuffer<double> expected (1, size);
    expected[0][0] = gain;
    // The pole gives 0.5^n and the zero takes away 0.9 * 0.5^(n-1), which leaves (0.5 - 0.9) *
    // 0.5^(n-1).
    for (int n = 1; n < size; ++n)
        expected[0][n] = -0.4 * gain * std::pow (0.5, n - 1);
    Windowing<double> window;
    window.init (2 * size, WindowType::kaiser20, true);
    window.applyTailInPlace (expected);
    EXPECT_LT (test::maxDifference (fir, expected.view().rowSpan (0)), 1e-8); // ln 10 / 20 is taken in single precision

    // What lies more than 12 dB under the floor counts as the floor itself.
    std::ranges::fill (curve, 0.0);
    curve[700] = -312.0;
    designer.designRow (fir, curve, -300.0);
    const auto atTheFloor = fir;
    curve[700] = -1000.0;
    designer.designRow (fir, curve, -300.0);
    EXPECT_EQ (fir, atTheFloor);
    // The counter-check: 3 dB above the floor the same bin does change the filter, so the equality
    // before it is not for want of influence.
    curve[700] = -297.0;
    designer.designRow (fir, curve, -300.0);
    EXPECT_NE (fir, atTheFloor);
}
