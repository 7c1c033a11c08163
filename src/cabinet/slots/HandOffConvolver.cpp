#include "cabinet/slots/HandOffConvolver.h"

#include "cabinet/slots/HeardInput.h"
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
constexpr double crossfadeMs = 40.0;
constexpr int maxChannels = 2;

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

HandOffConvolver::HandOffConvolver (int slotInGroup) : builder (slotInGroup) {}

HandOffConvolver::~HandOffConvolver()
{
    exchange.clear();
    countSpectraRead (nullptr, 0);
}

void HandOffConvolver::prepare (const ProcessSpec& newSpec, SlotGroupInput* group)
{
    exchange.clear();

    for (auto* engine : { &playing, &outgoing, &incoming })
        engine->reset();

    {
        const std::scoped_lock lock (building);
        beforePrepare = latest;
        setLatest ({});
        taken = {};
        offerMayWait = false;
        countSpectraRead (group, 0);
    }

    calls.forget();

    // No engine is left to act on.
    handOff.on (HandOff::Event::reset);

    spec = newSpec;
    preparedGroup = group;
    handOff.setFadeLength (std::max (msToSamples (crossfadeMs, spec.sampleRate), 1));
    outgoingBlock.resize (spec.getNumChannels(), spec.blockSize);
    history = std::make_unique<HeardInput> (EngineBuilder::historyChannels (spec),
                                            EngineBuilder::historyCapacity (spec.sampleRate),
                                            group != nullptr ? &group->history() : nullptr);
    builder.prepare (spec, *history);
}

void HandOffConvolver::setIR (AudioBufferView<const float> ir, bool stereo)
{
    if (!spec.isValid() || history == nullptr)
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

void HandOffConvolver::playLatestAgain()
{
    if (!spec.isValid() || history == nullptr)
        return;

    const std::scoped_lock lock (building);

    if (beforePrepare.isEmpty())
        return;

    const int inputs = std::min ({ beforePrepare.inputs, spec.getNumChannels(), maxChannels });
    offer (beforePrepare.samples, inputs, calls.settled());
    beforePrepare = {};
}

bool HandOffConvolver::replan()
{
    if (!spec.isValid() || history == nullptr)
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

void HandOffConvolver::takeBackOffer() noexcept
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
    countSpectraRead (countedIn, latest.spectra);

    if (!latest.isEmpty())
        plannedHead.store (PartitionPlan::headPartitionFor (latest.calls), std::memory_order_relaxed);
}

void HandOffConvolver::offer (std::shared_ptr<const ABuffer<double>> ir, int inputs, int callLength)
{
    exchange.freeRetired();

    // Before the next one is built, so that two engines of a slot that never plays never exist at once.
    takeBackOffer();

    const auto readBeside = countedIn != nullptr ? countedIn->spectraRead() - spectraRead : 0;
    // The slots of a group, and the two engines of a slot that a fade plays together, take their steps in different
    // blocks: each engine sits in the seat that the one it follows does not.
    const int seat = 1 - latest.seat;
    auto engine = builder.build (*ir, inputs, callLength, readBeside, seat);
    const int ringing = ir->isEmpty() ? 1 : dsp1d::ringingLength (ir->view());
    setLatest ({ std::move (ir), inputs, callLength, engine->spectraRead(), seat, ringing });
    countSpectraRead (countedIn, latest.spectra);
    plannedHead.store (PartitionPlan::headPartitionFor (callLength), std::memory_order_relaxed);

    // Nothing is offered now: only this thread offers, and it has taken back what the audio thread had not taken.
    exchange.offer (std::move (engine));
    offerMayWait = true;
}

void HandOffConvolver::setLatest (Response response) noexcept
{
    latest = std::move (response);
    latestRinging.store (latest.ringing, std::memory_order_relaxed);
}

void HandOffConvolver::countSpectraRead (SlotGroupInput* group, std::int64_t bytesPerSample) noexcept
{
    if (countedIn != nullptr)
        countedIn->addSpectraRead (-spectraRead);

    countedIn = group;
    spectraRead = group != nullptr ? bytesPerSample : 0;

    if (countedIn != nullptr)
        countedIn->addSpectraRead (spectraRead);
}

void HandOffConvolver::process (AudioBufferView<double> out, AudioBufferView<const double> in,
                                SlotGroupInput* group) noexcept
{
    if (history == nullptr)
        return out.copyFrom (in);

    // In the group's count, its engines' frames are the other slots' frames, whose transforms they share. Another
    // group's input is not what they hear, so with it they play as if alone.
    const bool inGroup = group != nullptr && group == preparedGroup && history->isShared();
    auto* const shared = inGroup ? &group->transforms() : nullptr;

    calls.hear (in.length);
    // Nothing has played since the reset, so this block is the first one heard.
    const bool restart = handOff.state() == HandOff::State::fresh;
    const auto blockStart = history->hear (in, restart);

    takeOffer (blockStart, inGroup ? group : nullptr);
    const bool waits = catchUpIncoming (in.length);
    handle (HandOff::Event::played, blockStart);
    render (out, in, shared);

    // Waiting for a fade to end, it hears this block too, in step with the engines that play it and after them, so
    // that the frames they complete are transformed once for all.
    if (waits)
    {
        const auto transformsBefore = incoming->transformsMade();
        incoming->hear (*history, history->end(), in.length, shared);
        transforms += incoming->transformsMade() - transformsBefore;
    }

    history->markPlayed();
}

void HandOffConvolver::takeOffer (std::int64_t blockStart, SlotGroupInput* group) noexcept
{
    auto engine = exchange.take();

    if (engine == nullptr)
        return;

    exchange.retire (incoming);
    incoming = std::move (engine);
    handle (HandOff::Event::offer, blockStart, group != nullptr ? &group->turns() : nullptr);
}

bool HandOffConvolver::catchUpIncoming (int blockLength) noexcept
{
    if (incoming == nullptr)
        return false;

    // Up to this block, and then at twice the pace of the input, so that even a long wait is made up in time.
    const auto blockStart = history->end() - blockLength;

    if (handOff.state() == HandOff::State::waitingForTurn)
    {
        if (history->end() <= turn)
            return false;

        handle (HandOff::Event::turn);
    }

    const auto transformsBefore = incoming->transformsMade();
    incoming->catchUp (*history, blockStart, 2 * std::max (blockLength, 64));
    transforms += incoming->transformsMade() - transformsBefore;

    if (!incoming->hasHeard (blockStart))
        return false;

    handle (HandOff::Event::caughtUp);
    return handOff.state() == HandOff::State::fadingWithNext;
}

void HandOffConvolver::handle (HandOff::Event event, std::int64_t blockStart, FadeTurns* turns) noexcept
{
    act (handOff.on (event), blockStart, turns);
}

void HandOffConvolver::act (HandOff::Action action, std::int64_t blockStart, FadeTurns* turns) noexcept
{
    using Action = HandOff::Action;

    switch (action)
    {
        case Action::none:
        case Action::keepTurn: break;
        case Action::startFromSilence:
            // Its frames go on where the other slots' are.
            if (playing != nullptr)
                playing->restartAt (blockStart);
            break;
        case Action::takeOver:
            // Nothing heard since the reset, so nothing fades out, and the history before it is silence.
            exchange.retire (playing);
            playing = std::move (incoming);
            playing->restartAt (blockStart);
            break;
        case Action::takeTurn:
            // Catching up from its turn on, it hears what came meanwhile in blocks where other slots do not.
            turn = turns != nullptr ? turns->take (blockStart) : blockStart;
            break;
        case Action::waitForFade: incoming->waitUnheardUntil (blockStart + handOff.fadeRemaining()); break;
        case Action::beginFade:
            exchange.retire (outgoing);
            outgoing = std::move (playing);
            playing = std::move (incoming);

            // Both play during the fade, so the incoming one leaves what can wait until after it.
            if (outgoing != nullptr)
            {
                outgoing->fadeOutOver (handOff.fadeRemaining());

                if (playing != nullptr)
                    playing->shareBlocksFor (handOff.fadeRemaining());
            }
            break;
        case Action::endFade: exchange.retire (outgoing); break;
        case Action::restartWithIncoming:
            exchange.retire (playing);
            playing = std::move (incoming);
            [[fallthrough]];
        case Action::restart:
            exchange.retire (outgoing);

            if (playing != nullptr)
                playing->reset();
            break;
    }
}

void HandOffConvolver::run (SlotEngine* engine, AudioBufferView<double> out, AudioBufferView<const double> in,
                            SharedFrameTransforms<double>* shared) noexcept
{
    if (engine == nullptr)
        return out.copyFrom (in);

    const auto transformsBefore = engine->transformsMade();
    engine->process (out, in, shared);
    transforms += engine->transformsMade() - transformsBefore;
}

void HandOffConvolver::render (AudioBufferView<double> out, AudioBufferView<const double> in,
                               SharedFrameTransforms<double>* shared) noexcept
{
    if (!handOff.isFading())
        return run (playing.get(), out, in, shared);

    const auto old = outgoingBlock.slice (0, in.length);
    run (outgoing.get(), old, in, shared);
    run (playing.get(), out, in, shared);
    act (handOff.crossfade (out, old), 0);
}

void HandOffConvolver::reset() noexcept
{
    if (history == nullptr)
        return;

    // The next block, which the history may already hold, is the first one heard. Nothing has played since, so the
    // latest response takes over at once.
    handle (HandOff::Event::reset);
}
} // namespace er3
