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
    countSpectraRead (0);
}

void HandOffConvolver::prepare (const ProcessSpec& newSpec, SlotGroupInput* newGroup)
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
        // Counted no longer in the group before.
        countSpectraRead (0);
        group = newGroup;
    }

    calls.forget();

    // No engine is left to act on.
    handOff.on (HandOff::Event::reset);

    spec = newSpec;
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
    countSpectraRead (latest.spectra);

    if (!latest.isEmpty())
        plannedHead.store (PartitionPlan::headPartitionFor (latest.calls), std::memory_order_relaxed);
}

void HandOffConvolver::offer (std::shared_ptr<const ABuffer<double>> ir, int inputs, int callLength)
{
    exchange.freeRetired();

    // Before the next one is built, so that two engines of a slot that never plays never exist at once.
    takeBackOffer();

    const auto readBeside = group != nullptr ? group->spectraRead() - spectraRead : 0;
    // The slots of a group, and the two engines of a slot that a fade plays together, take their steps in different
    // blocks: each engine sits in the seat that the one it follows does not.
    const int seat = 1 - latest.seat;
    auto engine = builder.build (*ir, inputs, callLength, readBeside, seat);
    const int ringing = ir->isEmpty() ? 1 : dsp1d::ringingLength (ir->view());
    setLatest ({ std::move (ir), inputs, callLength, engine->spectraRead(), seat, ringing });
    countSpectraRead (latest.spectra);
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

void HandOffConvolver::countSpectraRead (std::int64_t bytesPerSample) noexcept
{
    if (group == nullptr)
        return;

    group->addSpectraRead (bytesPerSample - spectraRead);
    spectraRead = bytesPerSample;
}

void HandOffConvolver::process (AudioBufferView<double> out, AudioBufferView<const double> in,
                                SlotGroupInput* handed) noexcept
{
    if (history == nullptr)
        return out.copyFrom (in);

    // Its engines have heard the group it was prepared with, in that group's count: another group's input is not
    // what they heard, nor are that group's frames and turns theirs. A block it cannot place is silence.
    if (handed != group)
    {
        jassertfalse;
        return out.clear();
    }

    calls.hear (in.length);
    // Nothing has played since the reset, so this block is the first one heard.
    const bool restart = handOff.state() == HandOff::State::fresh;
    const auto block = blockOf (in, history->hear (in, restart));

    takeOffer (block);
    const bool waits = catchUpIncoming (block);
    handle (HandOff::Event::played, block);
    render (out, block);

    // Waiting for a fade to end, it hears this block too, in step with the engines that play it and after them, so
    // that the frames they complete are transformed once for all.
    if (waits)
    {
        const auto transformsBefore = incoming->transformsMade();
        incoming->hearAlong (*history, block);
        transforms += incoming->transformsMade() - transformsBefore;
    }

    history->markPlayed();
}

GroupBlock HandOffConvolver::blockOf (AudioBufferView<const double> in, std::int64_t start) noexcept
{
    // In the group's count, its engines' frames are the other slots' frames, whose transforms they share.
    if (group != nullptr && history->isShared())
        return group->blockOf (in, start);

    return { in, start };
}

void HandOffConvolver::takeOffer (const GroupBlock& block) noexcept
{
    auto engine = exchange.take();

    if (engine == nullptr)
        return;

    exchange.retire (incoming);
    incoming = std::move (engine);
    handle (HandOff::Event::offer, block);
}

bool HandOffConvolver::catchUpIncoming (const GroupBlock& block) noexcept
{
    if (incoming == nullptr)
        return false;

    if (handOff.state() == HandOff::State::waitingForTurn)
    {
        if (block.end() <= turn)
            return false;

        handle (HandOff::Event::turn, block);
    }

    // Up to this block, and then at twice the pace of the input, so that even a long wait is made up in time.
    const auto transformsBefore = incoming->transformsMade();
    incoming->catchUp (*history, block.start, 2 * std::max (block.input.length, 64));
    transforms += incoming->transformsMade() - transformsBefore;

    if (!incoming->hasHeard (block.start))
        return false;

    handle (HandOff::Event::caughtUp, block);
    return handOff.state() == HandOff::State::fadingWithNext;
}

void HandOffConvolver::handle (HandOff::Event event, const GroupBlock& block) noexcept
{
    act (handOff.on (event), block);
}

void HandOffConvolver::act (HandOff::Action action, const GroupBlock& block) noexcept
{
    using Action = HandOff::Action;

    switch (action)
    {
        case Action::none:
        case Action::keepTurn: break;
        case Action::startFromSilence:
            // Its frames go on where the other slots' are.
            if (playing != nullptr)
                playing->restartAt (block.start);
            break;
        case Action::takeOver:
            // Nothing heard since the reset, so nothing fades out, and the history before it is silence.
            exchange.retire (playing);
            playing = std::move (incoming);
            playing->restartAt (block.start);
            break;
        case Action::takeTurn:
            // Catching up from its turn on, it hears what came meanwhile in blocks where other slots do not.
            turn = block.turns != nullptr ? block.turns->take (block.start) : block.start;
            break;
        case Action::waitForFade: incoming->waitUnheardUntil (block.start + handOff.fadeRemaining()); break;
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

void HandOffConvolver::run (SlotEngine* engine, AudioBufferView<double> out, const GroupBlock& block) noexcept
{
    if (engine == nullptr)
        return out.copyFrom (block.input);

    const auto transformsBefore = engine->transformsMade();
    engine->process (out, block);
    transforms += engine->transformsMade() - transformsBefore;
}

void HandOffConvolver::render (AudioBufferView<double> out, const GroupBlock& block) noexcept
{
    if (!handOff.isFading())
        return run (playing.get(), out, block);

    const auto old = outgoingBlock.slice (0, block.input.length);
    run (outgoing.get(), old, block);
    run (playing.get(), out, block);
    act (handOff.crossfade (out, old), block);
}

void HandOffConvolver::reset() noexcept
{
    if (history == nullptr)
        return;

    // The next block, which the history may already hold, is the first one heard. Nothing has played since, so the
    // latest response takes over at once.
    handle (HandOff::Event::reset, {});
}
} // namespace er3
