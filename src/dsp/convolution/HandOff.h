#pragma once

#include "dsp/buffers/AudioBufferView.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace dsp1d
{
/** How a convolver whose response changes while it plays hands its output from one engine (whatever plays one
    response) over to the next, and the crossfade between them. Every change of state goes through transition(), so
    that the convolvers that change responses follow the same rules:

    - after a reset, before anything has played, a new engine takes over at once, and else the playing one starts
      from silence at the next block;
    - otherwise it waits for its turn, catches up on the input it missed meanwhile, and fades in;
    - one offered while another waits keeps that one's turn, and replaces it;
    - one offered during a fade waits, unheard, for the fade to end; a later one replaces it;
    - after a reset, one that waited takes over at once.

    The convolver keeps the engines and does what each transition's action asks. One that needs no turns or catching
    up (its engine hears the input as soon as it is switched on) follows the same path within a block.
    Audio thread only; nothing here allocates.
*/
class HandOff
{
public:
    /** An engine that has not played yet is the incoming one. */
    enum class State : std::uint8_t
    {
        fresh,          ///< Nothing has played since the reset, so an engine takes over at once.
        steady,         ///< One engine plays, or the input passes through.
        waitingForTurn, ///< The incoming engine waits for its turn to catch up, and hears nothing meanwhile.
        catchingUp,     ///< The incoming engine hears the input it missed while it was handed over and waited.
        fading,         ///< The outgoing engine fades out and the playing one in.
        fadingWithNext, ///< As fading, while the incoming engine waits for the fade to end.
    };

    enum class Event : std::uint8_t
    {
        offer,    ///< A new engine is ready. The convolver has already dropped the incoming one it replaces.
        turn,     ///< The incoming engine's turn has come.
        caughtUp, ///< The incoming engine has heard the input up to the start of this block.
        fadeEnd,  ///< The fade has reached its end, or was cut short.
        played,   ///< A block is being played.
        reset,    ///< The input so far is forgotten.
    };

    /** What the convolver does with its engines on a transition. */
    enum class Action : std::uint8_t
    {
        none,
        startFromSilence,    ///< The first block after a reset: the playing engine hears silence before it.
        takeOver,            ///< The incoming engine replaces the playing one at once, and hears silence before.
        takeTurn,            ///< The incoming engine is given its turn.
        keepTurn,            ///< The incoming engine has the turn of the one it replaced.
        waitForFade,         ///< The incoming engine plays from the end of the fade at the earliest.
        beginFade,           ///< The playing engine becomes the outgoing one and the incoming one plays.
        endFade,             ///< The outgoing engine is no longer heard.
        restart,             ///< The engines forget their input, and an outgoing one is no longer heard.
        restartWithIncoming, ///< As restart, and the incoming engine replaces the playing one.
    };

    struct Transition
    {
        State to;
        Action action;

        bool operator== (const Transition&) const = default;
    };

    static constexpr int stateCount = 6, eventCount = 6;

    /** The one transition function: where `event` leads from `state`, and what the convolver does on the way. An
        event that means nothing in a state leaves it as it is, with no action.
    */
    static constexpr Transition transition (State, Event) noexcept;

    enum class Shape : std::uint8_t
    {
        ramp,         ///< A straight line.
        raisedCosine, ///< Leaves the old output and reaches the new one without a corner.
    };

    explicit HandOff (Shape fadeShape) noexcept : shape (fadeShape) {}

    State state() const noexcept { return current; }

    /** Moves along transition() and returns the action. A fade begins at its start; one of no length ends at once,
        so that beginFade is then the only action.
    */
    Action on (Event event) noexcept
    {
        const auto [to, action] = transition (current, event);
        current = to;

        if (action == Action::beginFade)
        {
            fadePos = 0;

            if (fadeLength == 0)
                current = transition (current, Event::fadeEnd).to;
        }

        return action;
    }

    bool isFading() const noexcept { return current == State::fading || current == State::fadingWithNext; }

    /** In samples, from the next fade on. Cutting a running fade short is the caller's: an Event::fadeEnd. */
    void setFadeLength (int samples) noexcept { fadeLength = std::max (samples, 0); }

    /** The samples until the running fade ends, or 0. */
    int fadeRemaining() const noexcept { return isFading() ? std::max (fadeLength - fadePos, 0) : 0; }

    /** During a fade: blends `out`, the playing engine's block, from `old`, the outgoing engine's, along the fade, and
        moves the fade on by the block. Returns the action if the fade ends with this block.
    */
    Action crossfade (AudioBufferView<double> out, AudioBufferView<const double> old) noexcept
    {
        if (fadePos < fadeLength && shape == Shape::ramp)
            out.crossfadeRamp (old, out, fadePos, fadeLength);
        else if (fadePos < fadeLength)
            out.crossfadeRaisedCosine (old, out, fadePos, fadeLength);

        fadePos = std::min (fadePos + out.length, fadeLength);
        return fadePos == fadeLength ? on (Event::fadeEnd) : Action::none;
    }

private:
    State current = State::fresh;
    const Shape shape;
    int fadePos = 0, fadeLength = 0;
};

constexpr HandOff::Transition HandOff::transition (State state, Event event) noexcept
{
    using S = State;
    using A = Action;
    constexpr auto noAction = [] (State to) { return Transition { to, A::none }; };

    // One row a state, and in it one transition an event: offer, turn, caughtUp, fadeEnd, played, reset.
    constexpr std::array<std::array<Transition, eventCount>, stateCount> table { {
        // fresh
        { { { S::steady, A::takeOver },
            noAction (S::fresh),
            noAction (S::fresh),
            noAction (S::fresh),
            { S::steady, A::startFromSilence },
            { S::fresh, A::restart } } },
        // steady
        { { { S::waitingForTurn, A::takeTurn },
            noAction (S::steady),
            noAction (S::steady),
            noAction (S::steady),
            noAction (S::steady),
            { S::fresh, A::restart } } },
        // waitingForTurn
        { { { S::waitingForTurn, A::keepTurn },
            noAction (S::catchingUp),
            noAction (S::waitingForTurn),
            noAction (S::waitingForTurn),
            noAction (S::waitingForTurn),
            { S::fresh, A::restartWithIncoming } } },
        // catchingUp
        { { { S::catchingUp, A::keepTurn },
            noAction (S::catchingUp),
            { S::fading, A::beginFade },
            noAction (S::catchingUp),
            noAction (S::catchingUp),
            { S::fresh, A::restartWithIncoming } } },
        // fading
        { { { S::fadingWithNext, A::waitForFade },
            noAction (S::fading),
            noAction (S::fading),
            { S::steady, A::endFade },
            noAction (S::fading),
            { S::fresh, A::restart } } },
        // fadingWithNext
        { { { S::fadingWithNext, A::waitForFade },
            noAction (S::fadingWithNext),
            noAction (S::fadingWithNext),
            { S::catchingUp, A::endFade },
            noAction (S::fadingWithNext),
            { S::fresh, A::restartWithIncoming } } },
    } };

    return table[static_cast<std::size_t> (state)][static_cast<std::size_t> (event)];
}
} // namespace dsp1d
