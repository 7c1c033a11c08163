#include "cabinet/slots/ResponseOffers.h"

#include "cabinet/slots/HistorySize.h"
#include "cabinet/slots/SlotGroupInput.h"
#include "dsp/convolution/Ringing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <utility>

namespace er3
{
using namespace dsp1d;

namespace
{
constexpr int maxChannels = HistorySize::maxInputs;

/** A response of absurd level overflows, in shaping or while it plays, and the filters that follow never recover. */
ABuffer<double> toLimitedDoubles (AudioBufferView<const float> ir)
{
    constexpr double limit = 1e6; // +120 dBFS

    if (ir.isEmpty())
        return {};

    ABuffer<double> converted (std::min (ir.rows, maxChannels), ir.length);

    for (int row = 0; row < converted.rows(); ++row)
    {
        convertFloatToDoubleFinite (converted[row], ir[row], ir.length);
        juce::FloatVectorOperations::clip (converted[row], converted[row], -limit, limit, ir.length);
    }

    return converted;
}
} // namespace

ResponseOffers::ResponseOffers (int slot, EngineExchange& slotExchange, const CallLengths& heardCalls) noexcept
    : exchange (slotExchange), calls (heardCalls), builder (slot)
{}

ResponseOffers::~ResponseOffers()
{
    countSpectraRead (0);
}

void ResponseOffers::prepare (const ProcessSpec& format, const HeardInput& history, SlotGroupInput* newGroup)
{
    const std::scoped_lock lock (building);
    exchange.clear();
    beforePrepare = latest;
    setLatest ({});
    taken = {};
    offerMayWait = false;
    // Counted no longer in the group before.
    countSpectraRead (0);
    group = newGroup;
    spec = format;
    builder.prepare (spec, history);
}

void ResponseOffers::set (AudioBufferView<const float> ir, bool stereo)
{
    if (!spec.isValid())
        return;

    auto samples = toLimitedDoubles (ir);
    const int inputs = stereo ? std::min (spec.getNumChannels(), maxChannels) : 1;
    const std::scoped_lock lock (building);
    const auto isLatest = [&]
    {
        return inputs == latest.inputs && latest.samples != nullptr
               && samples.hasShape (latest.samples->rows(), latest.samples->length()) && samples == *latest.samples;
    };

    if (isLatest())
    {
        // Once its engine is taken, the response played before it is needed no longer.
        if (offerMayWait && !exchange.isOffered())
        {
            taken = latest;
            offerMayWait = false;
        }

        return;
    }

    // A response that has not played yet gives way to this one; and if this one plays already, it plays on.
    takeBackOffer();

    if (isLatest())
        return;

    offer (std::make_shared<const ABuffer<double>> (std::move (samples)), inputs, calls.settled());
    beforePrepare = {};
}

void ResponseOffers::playLatestAgain()
{
    if (!spec.isValid())
        return;

    const std::scoped_lock lock (building);

    if (beforePrepare.isEmpty())
        return;

    const int inputs = std::min ({ beforePrepare.inputs, spec.getNumChannels(), maxChannels });
    offer (beforePrepare.samples, inputs, calls.settled());
    beforePrepare = {};
}

bool ResponseOffers::replan()
{
    if (!spec.isValid())
        return false;

    const std::scoped_lock lock (building);
    const int settled = calls.settled();

    if (latest.isEmpty()
        || PartitionPlan::make (latest.samples->length(), settled)
               == PartitionPlan::make (latest.samples->length(), latest.calls))
    {
        // The plan fits these calls as it is, so the next look needs no lock until they change.
        latest.calls = settled;
        plannedHead.store (PartitionPlan::headPartitionFor (settled), std::memory_order_relaxed);
        return false;
    }

    const auto response = latest;
    offer (response.samples, response.inputs, settled);
    return true;
}

void ResponseOffers::takeBackOffer() noexcept
{
    if (!std::exchange (offerMayWait, false))
        return;

    if (exchange.takeBack() == nullptr)
    {
        // The audio thread has taken it, and plays it.
        taken = latest;
        return;
    }

    // What the audio thread plays stays the latest, should the engine that replaces this one fail to be built.
    setLatest (taken);
    countSpectraRead (latest.spectra);

    if (!latest.isEmpty())
        plannedHead.store (PartitionPlan::headPartitionFor (latest.calls), std::memory_order_relaxed);
}

void ResponseOffers::offer (std::shared_ptr<const ABuffer<double>> ir, int inputs, int callLength)
{
    exchange.freeRetired();

    // Before the next one is built, so that two engines of a slot that never plays never exist at once.
    takeBackOffer();

    const auto readBeside = group != nullptr ? group->spectraRead() - spectraRead : 0;
    // The slots of a group, and the two engines of a slot that a fade plays together, take their steps in different
    // blocks: each engine sits in the seat that the one it follows does not.
    const int seat = 1 - latest.seat;
    auto engine = builder.build (*ir, inputs, callLength, readBeside, seat);
    const auto ringing = ir->isEmpty() ? RingingLadder::uniform (1) : RingingLadder::lengthsOf (ir->view());
    setLatest ({ std::move (ir), inputs, callLength, engine->spectraRead(), seat, ringing });
    countSpectraRead (latest.spectra);
    plannedHead.store (PartitionPlan::headPartitionFor (callLength), std::memory_order_relaxed);

    // Nothing is offered now: only this thread offers, and it has taken back what the audio thread had not taken.
    exchange.offer (std::move (engine));
    offerMayWait = true;
}

void ResponseOffers::setLatest (Response response) noexcept
{
    latest = std::move (response);
    latestRinging.store (latest.ringing);
}

void ResponseOffers::countSpectraRead (std::int64_t bytesPerSample) noexcept
{
    if (group == nullptr)
        return;

    group->addSpectraRead (bytesPerSample - spectraRead);
    spectraRead = bytesPerSample;
}

} // namespace er3
