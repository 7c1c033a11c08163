#include "processor/ProcessorFixture.h"

namespace
{
using namespace test;

/** A road on which every parameter of the first and the last slot, the first and the last EQ band and the matcher has
    something to act on: three enabled slots with different IRs, the room half wet, two boosting EQ bands, a matched
    spectrum and the strongest nonlinear model. */
class ParamEffects : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        controller.loadCabinetIr (0, writeIR ("a.wav", { decayingNoise (400, 1), decayingNoise (400, 2) }));
        controller.loadCabinetIr (1, writeIR ("b.wav", { decayingNoise (300, 3) }));
        controller.loadCabinetIr (7, writeIR ("c.wav", { decayingNoise (200, 4) }));

        for (const auto& [name, value] :
             std::initializer_list<std::pair<const char*, double>> { { "Cab IR1 Enabled", 1 },
                                                                     { "Cab IR7 Enabled", 1 },
                                                                     { "Room Enabled", 1 },
                                                                     { "Room", 0.3 },
                                                                     { "EQ Bypass", 0 },
                                                                     { "EQ Band1 Used", 1 },
                                                                     { "EQ Band1 Enabled", 1 },
                                                                     { "EQ Band1 Gain", 6 },
                                                                     { "EQ Band24 Used", 1 },
                                                                     { "EQ Band24 Enabled", 1 },
                                                                     { "EQ Band24 Gain", 6 },
                                                                     { "Nonlinear", 1 } })
            set (name, value);

        matchNoises();
    }

    /** The end of a loud stereo noise that follows a second of silence, which outlasts every tail, fade and
        crossfade. */
    Stereo render()
    {
        processor.prepareToPlay (rate, 128);
        play (processor, silence ((int) rate));
        const auto output = play (processor, stereoNoise (length));
        return { Signal (output.left.end() - tail, output.left.end()),
                 Signal (output.right.end() - tail, output.right.end()) };
    }

    static constexpr int length = 24000, tail = 4800;

    // The room and the matcher convolve in single precision, in blocks that do not start where a render starts, so
    // two renders of the same road differ in their rounding.
    static constexpr double inaudible = 1e-4;
};

struct Move
{
    const char* name;
    double realValue;
    bool acts;
};

// Each parameter is moved away from the road's setting; those that do not act say so for a reason of their own.
constexpr Move moves[] {
    { "Bypass", 1, true },
    { "Master Gain", -6, true },
    { "Doubler Enable", 1, true },
    { "Nonlinear Enable", 0, true },
    { "Nonlinear", 0, true },
    { "Enable Stereo Mode", 1, true },
    { "X", 1.5, true },
    { "Y", 1.5, true },
    { "Room Enabled", 0, true },
    { "Room", 0.8, true },
    { "IR Data Flag", 0, false }, // only tells the editor that a slot has changed
    { "EQ Bypass", 1, true },
    { "EQMatch Smooth", 0.05, true },
    { "EQMatch Depth", 0.3, true },
    { "EQMatch Range", 3, true },
    { "EQMatch Low Thr.", 500, true },
    { "EQMatch High Thr.", 1500, true },
    { "EQMatch Enabled", 0, true },
    { "EQMatch Use Side Chain", 1, false }, // only chooses where a target capture listens
    { "EQMatch Data Flag", 0, false },      // only tells the editor that a side holds data
};

// The same for every slot and every band, after its prefix.
constexpr Move slotMoves[] {
    { "Enabled", 0, true },     { "Phase Invert", 1, true }, { "Mirt Mix", 0.5, true },  { "Pan", 0.5, true },
    { "Gain", -6, true },       { "Mute", 1, true },         { "Solo", 1, true },        { "IR Normalize", 0, true },
    { "Dry Mix", 0.5, true },   { "Mutations", 0, true },    { "Position", 0.5, true },  { "Distance", 0.5, true },
    { "IR Smooth", 0.5, true }, { "HP Freq.", 200, true },   { "LP Freq.", 5000, true }, { "Low", 0.8, true },
    { "Mid", 0.8, true },       { "High", 0.8, true },       { "Phase Time", 2, true },
};

constexpr Move bandMoves[] {
    { "Used", 0, true },      { "Enabled", 0, true }, { "Type", 4, true }, { "Slope", 16, true },
    { "Freq.", 10000, true }, { "Gain", -6, true },   { "Q", 4, true },
};

std::vector<std::pair<juce::String, Move>> allMoves()
{
    std::vector<std::pair<juce::String, Move>> all;

    for (const auto& move : moves)
        all.emplace_back (move.name, move);

    for (const auto* prefix : { "Cab IR0 ", "Cab IR7 " })
        for (const auto& move : slotMoves)
            all.emplace_back (prefix + juce::String (move.name), move);

    for (const auto* prefix : { "EQ Band1 ", "EQ Band24 " })
        for (const auto& move : bandMoves)
            all.emplace_back (prefix + juce::String (move.name), move);

    return all;
}

TEST_F (ParamEffects, EachParameterChangesTheSoundUnlessItIsMeantNotTo)
{
    const auto before = render();
    ASSERT_GT (rms (before.left), 1e-3);

    for (const auto& [name, move] : allMoves())
    {
        const auto param = std::ranges::find (processor.getParams(), name, &dsp1d::AParam::getName);
        ASSERT_NE (param, processor.getParams().end()) << name;
        const double normalised = (*param)->getNormalised();

        (*param)->setValue (move.realValue);
        ASSERT_NE ((*param)->getNormalised(), normalised) << name;
        const double difference = maxDifference (render(), before);
        (*param)->setNormalised (normalised);

        if (move.acts)
            EXPECT_GT (difference, 1e-3 * rms (before.left)) << name;
        else
            EXPECT_LT (difference, inaudible * rms (before.left)) << name;
    }

    EXPECT_LT (maxDifference (render(), before), inaudible * rms (before.left)) << "every parameter is back";
}
} // namespace
