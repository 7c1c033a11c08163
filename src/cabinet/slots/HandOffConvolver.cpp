#include "cabinet/slots/HandOffConvolver.h"

#include "cabinet/slots/HeardInput.h"
#include "cabinet/slots/HistorySize.h"
#include "cabinet/slots/SlotGroupInput.h"

#include <algorithm>
#include <utility>

namespace er3
{
using namespace dsp1d;

namespace
{
constexpr double crossfadeMs = 40.0;
} // namespace

HandOffConvolver::HandOffConvolver (int slotInGroup) : offers (slotInGroup, exchange, calls) {}

HandOffConvolver::~HandOffConvolver() = default;

void HandOffConvolver::prepare (const ProcessSpec& spec, SlotGroupInput* newGroup)
{
    for (auto* engine : { &playing, &outgoing, &incoming })
        engine->reset();

    calls.forget();

    // No engine is left to act on.
    handOff.on (HandOff::Event::reset);

    group = newGroup;
    handOff.setFadeLength (std::max (msToSamples (crossfadeMs, spec.sampleRate), 1));
    outgoingBlock.resize (spec.getNumChannels(), spec.blockSize);
    history = std::make_unique<HeardInput> (HistorySize::channels (spec), HistorySize::capacity (spec.sampleRate),
                                            group != nullptr ? &group->history() : nullptr);
    offers.prepare (spec, *history, group);
}

void HandOffConvolver::setIR (AudioBufferView<const float> ir, bool stereo)
{
    offers.set (ir, stereo);
}

void HandOffConvolver::playLatestAgain()
{
    offers.playLatestAgain();
}

bool HandOffConvolver::replan()
{
    return offers.replan();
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

    // Up to this block, and then faster than the input, so that even a long wait is made up in time.
    const auto transformsBefore = incoming->transformsMade();
    incoming->catchUp (*history, block.start, catchUpPace * std::max (block.input.length, leastCatchUpPerBlock));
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
