#include "cabinet/stages/GuitarCabinetRoomReverb.h"
#include "eq/design/EQFilterType.h"
#include "processor/HostParams.h"
#include "processor/ProcessorFixture.h"
#include "support/MessagePump.h"

#include <cmath>

namespace
{
using namespace test;
using namespace std::chrono_literals;
using Tail = ProcessorFixture;

// What a host plays in one call.
constexpr int hostBlock = 512;

/** Noise that dies away by only 20 dB over its length: a response cut off while it still rings, as most are. */
Signal cutResponse (int length, unsigned seed)
{
    auto signal = noise (length, seed);
    for (std::size_t n = 0; n < signal.size(); ++n)
        signal[n] *= std::pow (0.1, (double) n / length);
    return signal;
}

/** One past the last sample of either side at or above -100 dB after a full-scale impulse: how long the road really
    rings. The impulse is played 100 dB louder and the output taken as much quieter, so that the faint noise that the
    convolutions add against denormals, which is there whatever the input and which boosts lift too, sinks out of the
    count; the road is linear without its nonlinear model, which the figure leaves out. */
int measuredRinging (MvlProcessor& processor, double sampleRate, int length)
{
    constexpr double louder = 1e5;
    const bool wasNonlinear = processor.getParam (nonlinearEnableParamIndex)->isOn();
    processor.getParam (nonlinearEnableParamIndex)->setBool (false);
    processor.prepareToPlay (sampleRate, hostBlock);
    processor.reset();

    // Whatever rang before has died away by the impulse.
    const int lead = (int) (2 * sampleRate);
    auto input = silence (lead + length);
    input.left[(std::size_t) lead] = input.right[(std::size_t) lead] = louder;
    const auto output = play (processor, input, hostBlock);
    processor.getParam (nonlinearEnableParamIndex)->setBool (wasNonlinear);

    int end = 0;
    for (const auto* side : { &output.left, &output.right })
        for (int i = end; i < length; ++i)
            if (std::abs ((*side)[(std::size_t) (lead + i)]) / louder >= 1e-5)
                end = i + 1;
    return end;
}

/** The EQ's bands ring after the rest, in a row, while the EQ is on: a narrow boost deep in the bass for seconds, far
    longer than the cabinet. The figure follows the bands as the last call designed them. */
TEST_F (Tail, CountsTheBandsOfTheEqWhileItIsOn)
{
    controller.loadCabinetIr (0, writeIR ("short.wav", { cutResponse ((int) (0.05 * rate), 1) }));
    processor.prepareToPlay (rate, hostBlock);
    const auto measuredAndFigure = [&]
    {
        const int measured = measuredRinging (processor, rate, (int) (4 * rate));
        return std::pair (measured, processor.ringingLength());
    };
    const auto [cabinet, cabinetFigure] = measuredAndFigure();

    set ("EQ Band1 Used", 1);
    set ("EQ Band1 Enabled", 1);
    set ("EQ Band1 Type", (double) dsp1d::EQFilterType::bell);
    set ("EQ Band1 Freq.", 100.0);
    set ("EQ Band1 Q", 40.0);
    set ("EQ Band1 Gain", 30.0);
    EXPECT_EQ (measuredAndFigure(), std::pair (cabinet, cabinetFigure)) << "bypassed, as in a new instance";

    set ("EQ Bypass", 0);
    const auto [measured, figure] = measuredAndFigure();
    EXPECT_GT (measured, rate);
    EXPECT_GE (figure, measured);
    EXPECT_LE (figure, measured + measured / 4);

    // Gains before and after the EQ lift the bands' tail, which then rings above the floor for longer.
    set ("Master Gain", 24.0);
    processor.getIrSlotParam (0, er3::SlotParam::gain)->setValue (24.0);
    const auto [boostedMeasured, boostedFigure] = measuredAndFigure();
    EXPECT_GT (boostedMeasured, measured);
    EXPECT_GE (boostedFigure, boostedMeasured);

    set ("EQ Band1 Enabled", 0);
    EXPECT_EQ (measuredAndFigure().second, cabinetFigure);
}

class EightSlots : public Tail
{
protected:
    /** Eight responses from 0.15 to 1.2 s at 48 kHz. The fourth goes on for 1.3 s, but 40 dB below -100 dB after
        0.6 s, so that it is the longest file and not the longest ringing until gains lift it by more than that. */
    void loadEight()
    {
        for (int slot = 0; slot < 8; ++slot)
        {
            auto ir = cutResponse ((int) (0.15 * (slot + 1) * rate), (unsigned) slot + 1);
            if (slot == 3)
                for (const double faint : noise ((int) (0.7 * rate), 99, 1e-4))
                    ir.push_back (faint);
            controller.loadCabinetIr (slot, writeIR ("ir" + juce::String (slot) + ".wav", { ir }));
        }
    }
};

// The boosts of every slot's gain and of the master gain lift the fourth response's faint end above the floor.
TEST_F (EightSlots, RingWithinABlockOfTheFigureAtEveryRateAlsoWithBoosts)
{
    loadEight();
    for (const double boostDb : { 0.0, 24.0 })
    {
        for (int slot = 0; slot < 8; ++slot)
            processor.getIrSlotParam (slot, er3::SlotParam::gain)->setValue (boostDb);
        set ("Master Gain", boostDb);

        for (const double sampleRate : { 48000.0, 192000.0 })
        {
            processor.prepareToPlay (sampleRate, hostBlock);
            const int figure = processor.ringingLength();
            const int measured = measuredRinging (processor, sampleRate, (int) (1.5 * sampleRate));

            EXPECT_NEAR (figure / sampleRate, boostDb > 0 ? 1.3 : 1.2, 0.01) << sampleRate << " Hz, " << boostDb;
            EXPECT_GE (figure, measured) << sampleRate << " Hz, " << boostDb;
            EXPECT_LE (figure, measured + hostBlock) << sampleRate << " Hz, " << boostDb;
            EXPECT_NEAR (processor.getTailLengthSeconds() * sampleRate, figure - 1, 1.0) << sampleRate;
        }
    }
}

// The room and the matcher are counted as filters in a row that a full-scale sound reaches, and the cabinets' ends come
// to them far quieter than that, so the figure passes what the road rings for by up to some of their own lengths. It
// must never fall short of it: a host that trusts the figure would cut the end of a render.
TEST_F (EightSlots, RingNoLongerThanTheFigureThroughTheRoomAndTheMatcherAtEveryRateAlsoWithBoosts)
{
    loadEight();
    matchNoises();
    pumpFor (200ms);

    struct Stages
    {
        bool room, matcher;
    };

    for (const auto [room, matcher] : { Stages { true, false }, Stages { false, true }, Stages { true, true } })
        for (const double boostDb : { 0.0, 24.0 })
        {
            set ("Room Enabled", room ? 1 : 0);
            set ("Room", 0.5);
            processor.getEqMatchParam (er3::EQMatcher::Param::enabled)->setBool (matcher);
            for (int slot = 0; slot < 8; ++slot)
                processor.getIrSlotParam (slot, er3::SlotParam::gain)->setValue (boostDb);
            set ("Master Gain", boostDb);

            for (const double sampleRate : { 48000.0, 192000.0 })
            {
                processor.prepareToPlay (sampleRate, hostBlock);
                pumpFor (200ms);
                const int figure = processor.ringingLength();
                const int measured = measuredRinging (processor, sampleRate, figure + (int) (0.5 * sampleRate));
                const int longestFile = (int) (1.3 * sampleRate);
                const auto trace = juce::String (sampleRate) + " Hz, " + juce::String (boostDb) + " dB"
                                   + (room ? ", room" : "") + (matcher ? ", matcher" : "");

                EXPECT_GE (figure, measured) << trace;
                EXPECT_LE (figure, longestFile + (room ? er3::GuitarCabinetRoomReverb::maxIrSamples : 0)
                                       + (matcher ? er3::EQMatcher::firLength : 0))
                    << trace;
            }
        }
}

// A response that dies away smoothly rings above the floor for as long as gains lift it: by 200 dB a second, the
// figure follows every boost, counted in steps of 3 dB, and no cut.
TEST_F (Tail, FollowsTheBoostsThatLiftASmoothlyDyingResponse)
{
    auto ir = noise ((int) rate, 5);
    for (std::size_t n = 0; n < ir.size(); ++n)
        ir[n] *= std::pow (10.0, -10.0 * (double) n / rate);
    controller.loadCabinetIr (0, writeIR ("dying.wav", { ir }));
    const auto slotGain = processor.getIrSlotParam (0, er3::SlotParam::gain);

    struct Gains
    {
        double slot, master;
        int withinSamples;
    };

    // A lift between two steps may give the figure of the next: 3 dB more, 15 ms more at 200 dB a second. A cut of
    // 24 dB leaves the figure as it is at unity, where the response rings for 0.12 s more.
    for (const auto [slot, master, within] :
         { Gains { 0, 0, hostBlock }, Gains { 12, 0, hostBlock }, Gains { 24, 24, hostBlock },
           Gains { 10, 0, (int) (0.015 * rate) }, Gains { 0, -24, (int) (0.12 * rate) + hostBlock } })
    {
        slotGain->setValue (slot);
        set ("Master Gain", master);
        const int measured = measuredRinging (processor, rate, (int) rate);
        const int figure = processor.ringingLength();

        EXPECT_GE (figure, measured) << slot << ", " << master;
        EXPECT_LE (figure, measured + within) << slot << ", " << master;
    }
}

// Responses that die away smoothly, by 130 dB over their lengths, ring on in the room after they fall below the floor:
// the reflections add up what rings into them, most at high rates, where the room is shortest against a response's
// slope. The longest alone is heard, as the mixer leaves it whole. The figure holds what the road rings for at every
// rate and boost, and passes it by no more than the reflections' sum (some 30 dB) could lift the response's end.
TEST_F (EightSlots, RingNoLongerThanTheFigureThroughTheRoomWhenTheyDieAwaySmoothly)
{
    constexpr double decayDb = 130.0, reflectionsSumDb = 30.0;
    for (int slot = 0; slot < 8; ++slot)
    {
        auto ir = noise ((int) (0.15 * (slot + 1) * rate), (unsigned) slot + 1);
        for (std::size_t n = 0; n < ir.size(); ++n)
            ir[n] *= std::pow (10.0, -decayDb / 20.0 * (double) n / (double) ir.size());
        controller.loadCabinetIr (slot, writeIR ("dying" + juce::String (slot) + ".wav", { ir }));
        processor.getIrSlotParam (slot, er3::SlotParam::enabled)->setBool (slot == 7);
    }
    set ("Room Enabled", 1);
    set ("Room", 1.0);

    for (const double boostDb : { 0.0, 24.0 })
    {
        processor.getIrSlotParam (7, er3::SlotParam::gain)->setValue (boostDb);
        set ("Master Gain", boostDb);

        for (const double sampleRate : { 48000.0, 192000.0 })
        {
            processor.prepareToPlay (sampleRate, hostBlock);
            const int figure = processor.ringingLength();
            const int measured = measuredRinging (processor, sampleRate, figure + (int) (0.5 * sampleRate));
            const int lifted = (int) (reflectionsSumDb / decayDb * 1.2 * sampleRate);

            EXPECT_GE (figure, measured) << sampleRate << " Hz, " << boostDb;
            EXPECT_LE (figure, measured + lifted + er3::GuitarCabinetRoomReverb::maxIrSamples)
                << sampleRate << " Hz, " << boostDb;
        }
    }
}

TEST_F (EightSlots, FollowTheSlotsThatAreHeard)
{
    loadEight();
    processor.prepareToPlay (rate, hostBlock);
    const auto seconds = [&] { return processor.ringingLength() / rate; };
    const auto slotParam = [&] (int slot, er3::SlotParam type) { return processor.getIrSlotParam (slot, type); };

    slotParam (7, er3::SlotParam::enabled)->setBool (false);
    EXPECT_NEAR (seconds(), 1.05, 0.01);
    slotParam (6, er3::SlotParam::mute)->setBool (true);
    EXPECT_NEAR (seconds(), 0.9, 0.01);

    // A soloed slot alone is heard, even if it is muted.
    slotParam (1, er3::SlotParam::solo)->setBool (true);
    EXPECT_NEAR (seconds(), 0.3, 0.01);
    slotParam (6, er3::SlotParam::solo)->setBool (true);
    EXPECT_NEAR (seconds(), 1.05, 0.01);

    // The delay comes before the response.
    const double undelayed = seconds();
    slotParam (6, er3::SlotParam::phaseTime)->setValue (5.0);
    EXPECT_NEAR (seconds() - undelayed, 0.005, 0.0001);

    for (int slot = 0; slot < 8; ++slot)
        slotParam (slot, er3::SlotParam::enabled)->setBool (false);
    EXPECT_EQ (processor.ringingLength(), 0);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
}

// The room, the matcher and the doubler add their own ringing, as filters in a row do. Cuts change nothing, nor does
// a boost of responses that stop before they fall below the floor. The room's reflections add up what rings into
// them, which may lift the fourth response's faint end above the floor, but no further than that end.
TEST_F (EightSlots, AddTheRoomTheMatcherAndTheDoublerWhereTheyAreOn)
{
    loadEight();
    processor.prepareToPlay (rate, hostBlock);
    const int slots = processor.ringingLength();

    set ("Master Gain", -24.0);
    processor.getIrSlotParam (7, er3::SlotParam::gain)->setValue (12.0);
    EXPECT_EQ (processor.ringingLength(), slots);

    set ("Room Enabled", 1);
    set ("Room", 0.5);
    const int withRoom = processor.ringingLength();
    EXPECT_GT (withRoom, slots);
    EXPECT_LE (withRoom, (int) (1.3 * rate) + er3::GuitarCabinetRoomReverb::maxIrSamples);

    set ("Doubler Enable", 1);
    EXPECT_EQ (processor.ringingLength(), withRoom + (int) (0.015 * rate));

    matchNoises();
    pumpFor (200ms);
    const int withMatcher = processor.ringingLength();
    EXPECT_GT (withMatcher, withRoom + (int) (0.015 * rate));
    EXPECT_LE (withMatcher, withRoom + (int) (0.015 * rate) + er3::EQMatcher::firLength);

    // What the figure promises, the road keeps to.
    set ("Master Gain", 0.0);
    EXPECT_GE (withMatcher, measuredRinging (processor, rate, withMatcher + (int) rate));
}
} // namespace
