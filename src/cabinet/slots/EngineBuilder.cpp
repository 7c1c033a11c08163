#include "cabinet/slots/EngineBuilder.h"

#include "cabinet/slots/HistorySize.h"
#include "dsp/convolution/PartitionPlan.h"

#include <algorithm>

namespace er3
{
using namespace dsp1d;

std::unique_ptr<SlotEngine> EngineBuilder::build (AudioBufferView<const double> ir, int inputs, int callLength,
                                                  std::int64_t readBeside, int seat) const
{
    auto engine = std::make_unique<SlotEngine> (spec, inputs, ir, callLength, readBeside,
                                                PartitionPlan::stepPhaseOf (2 * slotInGroup + seat));

    // What is heard here is never played, so it needs no noise against denormals, which would cost a fifth more.
    engine->setNoiseShaping (false);
    hearHistory (*engine);
    engine->setNoiseShaping (true);
    return engine;
}

void EngineBuilder::hearHistory (SlotEngine& engine) const noexcept
{
    const auto& history = *heard;
    const int most = HistorySize::heardSamples (spec.sampleRate), length = std::min (engine.irLength(), most);
    constexpr int attempts = 3, roundsToCatchUp = 8, closeEnough = 32;

    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        // Silence is what an engine that starts afresh hears anyway, as after a new format: that costs nothing.
        // Engines whose frames begin at the same multiples of the longest period share their input's transforms: the
        // slots of a group with each other, and an outgoing engine with the one that replaces it.
        engine.restartAt (PartitionPlan::frameStartAtOrBefore (
            std::max (history.playedEnd() - length, history.silentUntil()), PartitionPlan::longestPeriod));

        if (!engine.hear (history, history.playedEnd(), most))
            continue;

        // Hearing took time, in which the input went on.
        for (int round = 0; round < roundsToCatchUp && history.playedEnd() - engine.heardUntil() > closeEnough; ++round)
            engine.hear (history, history.playedEnd(), most);

        return;
    }

    // Held up for longer than the history lasts: it enters without it.
    engine.restartAt (history.playedEnd());
}
} // namespace er3
