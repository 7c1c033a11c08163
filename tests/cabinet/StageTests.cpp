/*
 * Plays impulses, noise and tones through the cabinet's equaliser, room and doubler stages and
 * compares the output with figures or signals worked out separately. An impulse yields the
 * frequency response through responseAt, and exact comparisons show that a neutral or disabled
 * stage leaves its input alone. The order of calls matters: an equaliser knob set before prepare
 * counts from the first sample, while one moved later fades in.
 */
#include "CabinetFixtures.h"
#include "cabinet/stages/Doubler.h"
#include "cabinet/stages/GuitarCabinetEQ.h"
#include "cabinet/stages/GuitarCabinetRoomReverb.h"
#include "eq/design/BandDesign.h"

#include <gtest/gtest.h>

using namespace dsp1d;
using namespace test;

// A flat top of 15 dB is two staggered bells of 7.5 dB. This is what their analog form gives between the two.
constexpr double midPeakDb = 13.49;

TEST (CabinetEQ, EachKnobMovesItsOwnRangeAtEveryRate)
{
    er3::GuitarCabinetEQ eq;

    struct Case
    {
        AParam::Ptr knob;
        double amount, hz, db, untouchedHz;
    };

    // The last figure of each case is a frequency far from the knob's range, which must stay flat.
    // Knobs scale decibels, so high at -1 turns its shelf of 6.07 dB into a cut of about 6 dB.
    for (const auto& c : { Case { eq.mid, 1.0, 625, midPeakDb, 18000 }, Case { eq.mid, -1.0, 625, -midPeakDb, 20 },
                           Case { eq.low, 0.5, 70, 3.6, 3000 }, Case { eq.high, -1.0, 18000, -6.0, 60 } })
    {
        c.knob->setValue (c.amount);

        for (const double rate : { 44100.0, 96000.0 })
        {
            eq.prepare (rate, 128);
            const auto output = play (eq, stereoImpulse (40000)).right;
            const auto dbAt = [&] (double hz) { return toDb (std::abs (responseAt (output, hz, rate))); };

            EXPECT_NEAR (dbAt (c.hz), c.db, 0.3) << c.knob->getName();
            EXPECT_NEAR (dbAt (c.untouchedHz), 0.0, 0.3) << c.knob->getName();
        }

        // The cases share one equaliser, so a knob left turned would add its gain to the next
        // case.
        c.knob->setValue (0.0);
    }
}

TEST (CabinetEQ, AMoveFadesInAndAKnobNearZeroIsExactlyFlat)
{
    er3::GuitarCabinetEQ eq;
    eq.prepare (48000, 128);
    const Stereo tone { sine (9600, 625, 48000), sine (9600, 625, 48000) };
    EXPECT_EQ (maxDifference (play (eq, tone), tone), 0.0);

    eq.mid->setValue (1.0);
    const auto rising = play (eq, tone).left;
    // Full gain is a factor of about 4.7. A peak below 1.3 in the first 200 samples, about 4 ms,
    // shows that the gain does not jump.
    EXPECT_LT (peak (std::span (rising).first (200)), 1.3);
    EXPECT_NEAR (toDb (peak (std::span (rising).last (500))), midPeakDb, 0.1);

    // This would scale the 15 dB band to 0.00075 dB, still enough to alter samples. The first play
    // lets the fade finish, and the second must then equal its input exactly.
    eq.mid->setValue (0.00005);
    play (eq, tone);
    EXPECT_EQ (maxDifference (play (eq, tone), tone), 0.0);
}

TEST (CabinetEQ, AMoveFadesInAfterARestOverANewRateAResetOrASnap)
{
    const Stereo tone { sine (9600, 625, 48000), sine (9600, 625, 48000) };

    // Each restart follows some play at 44100 Hz with flat knobs. A restart that made the next
    // knob move take effect at once would exceed the 1.3 limit below.
    for (const auto& [name, restart] : { std::pair<const char*, void (*) (er3::GuitarCabinetEQ&)> {
                                             "rate", [] (auto& eq) { eq.prepare (48000, 128); } },
                                         { "soft reset", [] (auto& eq) { eq.reset (true); } },
                                         { "snap", [] (auto& eq) { eq.snapSmoothingLocked(); } } })
    {
        er3::GuitarCabinetEQ eq;
        eq.prepare (44100, 128);
        play (eq, tone);
        restart (eq);
        EXPECT_EQ (maxDifference (play (eq, tone), tone), 0.0) << name;

        eq.mid->setValue (1.0);
        const auto rising = play (eq, tone).left;
        EXPECT_LT (peak (std::span (rising).first (200)), 1.3) << name;
    }
}

TEST (Room, BlendsItsInputWithTheFirst8192SamplesOfEachSide)
{
    er3::GuitarCabinetRoomReverb room;
    const auto input = stereoNoise (10000);
    room.prepare (44100, 200);
    room.getMixParam()->setValue (0.75);
    EXPECT_EQ (maxDifference (play (room, input), input), 0.0);

    const auto expected = [] (const Signal& dry, int side)
    {
        // The noise outlasts the 8192 samples of the response, so from sample 8191 on every one of
        // them contributes to the output.
        return mixOf (0.25, dry, 0.75,
                      convolve (dry, std::span<const double> (builtInFile ("ROOM.wav", side)).first (8192)));
    };

    room.getEnabledParam()->setBool (true);
    room.reset();
    const auto output = play (room, input, 200);
    EXPECT_LT (relativeError (output.left, expected (input.left, 0)), 1e-4);
    EXPECT_LT (relativeError (output.right, expected (input.right, 1)), 1e-4);
}

TEST (Room, KeepsItsLevelAtAHigherRate)
{
    er3::GuitarCabinetRoomReverb room;
    room.getEnabledParam()->setBool (true);
    room.getMixParam()->setValue (1.0);
    room.prepare (88200, 128);

    const auto output = play (room, stereoImpulse (9000)).left;
    // Cut off hard: what follows is only the faint noise of the convolution.
    EXPECT_LT (peak (std::span (output).subspan (8192)), 0.01 * peak (std::span (output).subspan (8000, 192)));

    // At 88200 Hz, 8192 samples last as long as 4096 at 44100 Hz, so only that much of the file is
    // compared. Resampling doubles the number of samples, which would double the level if they
    // were not scaled down.
    auto heard = builtInFile ("ROOM.wav");
    heard.resize (4096);

    for (const double hz : { 300.0, 1000.0, 3000.0 })
        EXPECT_LT (std::abs (responseAt (output, hz, 88200) - responseAt (heard, hz, 44100)), 0.05) << hz;
}

TEST (Doubler, OnceEnabledDelaysOnlyTheRightOfAStereoPairBy15Ms)
{
    er3::Doubler doubler ("Doubler");
    const auto input = stereoImpulse (1000);
    doubler.prepare (44100, 128);
    EXPECT_EQ (maxDifference (play (doubler, input), input), 0.0);

    doubler.getModuleBypass()->enabledParam->setBool (true);

    // 15 ms is 661.5 samples at 44100 Hz, rounded up to 662, and exactly 720 at 48000 Hz.
    for (const auto& [rate, delay] : { std::pair (44100.0, 662), { 48000.0, 720 } })
    {
        doubler.prepare (rate, 128);
        EXPECT_EQ (maxDifference (play (doubler, input), { input.left, impulse (1000, delay) }), 0.0);
    }

    // These 500 ones are fewer than the 720 samples of delay, so they are still held when play
    // ends. Without the reset they would come out on the right before the impulse.
    play (doubler, stereoOnes (500));
    doubler.reset();
    EXPECT_EQ (play (doubler, input).right, impulse (1000, 720));

    doubler.prepare (44100, 128, ChannelLayout::mono);
    EXPECT_EQ (play (doubler, input).left, input.left);
}

TEST (CabinetEQ, EachKnobScalesTheGainsOfItsOwnBands)
{
    struct Band
    {
        int knob;
        EQFilterType type;
        double slope, hz, q, fullGainDb;
    };

    // The first field indexes both amounts and knobs. Mid at -0.8 turns the flat top of 15 dB into
    // one of -12 dB, and since the amounts differ, a band tied to the wrong knob would change the
    // curve.
    constexpr Band table[] {
        { 0, EQFilterType::lowShelf, 1.0, 20.147, 1.0, -1.51 },   { 0, EQFilterType::bell, 2.0, 33.023, 1.0, 0.52 },
        { 0, EQFilterType::flatTop, 0.451, 70.109, 0.933, 7.38 }, { 0, EQFilterType::bell, 2.0, 263.11, 0.561, -0.28 },
        { 1, EQFilterType::flatTop, 0.5, 625.0, 0.591, 15.0 },    { 2, EQFilterType::bell, 2.0, 834.99, 0.707, -0.33 },
        { 2, EQFilterType::highShelf, 1.0, 2817.5, 1.0, 6.07 },
    };
    constexpr double rate = 48000.0, amounts[] { 0.6, -0.8, 0.45 };

    er3::GuitarCabinetEQ eq;
    const AParam::Ptr knobs[] { eq.low, eq.mid, eq.high };
    for (int knob = 0; knob < 3; ++knob)
        knobs[knob]->setValue (amounts[knob]);
    eq.prepare (rate, 128);
    const auto output = play (eq, stereoImpulse (48000)).left;

    for (double hz = 15.0; hz < 20000.0; hz *= 1.15)
    {
        std::complex<double> expected = 1.0;
        for (const auto& band : table)
        {
            SectionCascade digital, analog;
            const double gainDb = amounts[band.knob] * band.fullGainDb;
            designBand (digital, analog, band.type, band.slope, band.hz, band.q, gainDb, gainDb, rate);
            // The bands run in series, so their complex responses multiply.
            expected *= digital.responseAtNormalised (hz / rate);
        }
        EXPECT_NEAR (toDb (std::abs (responseAt (output, hz, rate))), toDb (std::abs (expected)), 0.01) << hz;
    }
}
