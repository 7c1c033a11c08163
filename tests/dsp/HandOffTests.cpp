#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/HandOff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace dsp1d;

namespace
{
using State = HandOff::State;
using Event = HandOff::Event;
using Action = HandOff::Action;

constexpr State states[] { State::fresh,      State::steady, State::waitingForTurn,
                           State::catchingUp, State::fading, State::fadingWithNext };
constexpr Event events[] { Event::offer, Event::turn, Event::caughtUp, Event::fadeEnd, Event::played, Event::reset };

struct Step
{
    State from;
    Event event;
    State to;
    Action action;
};

/** Every transition that changes a state or asks for an action, from the rules the hand-off promises. */
constexpr Step rules[] {
    // Offers: at once after a reset, else by turn, catch-up and fade; one that comes during a fade waits for its end.
    { State::fresh, Event::offer, State::steady, Action::takeOver },
    { State::steady, Event::offer, State::waitingForTurn, Action::takeTurn },
    { State::waitingForTurn, Event::offer, State::waitingForTurn, Action::keepTurn },
    { State::catchingUp, Event::offer, State::catchingUp, Action::keepTurn },
    { State::fading, Event::offer, State::fadingWithNext, Action::waitForFade },
    { State::fadingWithNext, Event::offer, State::fadingWithNext, Action::waitForFade },
    // The way of one engine in.
    { State::fresh, Event::played, State::steady, Action::startFromSilence },
    { State::waitingForTurn, Event::turn, State::catchingUp, Action::none },
    { State::catchingUp, Event::caughtUp, State::fading, Action::beginFade },
    { State::fading, Event::fadeEnd, State::steady, Action::endFade },
    { State::fadingWithNext, Event::fadeEnd, State::catchingUp, Action::endFade },
    // A reset: the engine that waited, if any, takes over at once.
    { State::fresh, Event::reset, State::fresh, Action::restart },
    { State::steady, Event::reset, State::fresh, Action::restart },
    { State::waitingForTurn, Event::reset, State::fresh, Action::restartWithIncoming },
    { State::catchingUp, Event::reset, State::fresh, Action::restartWithIncoming },
    { State::fading, Event::reset, State::fresh, Action::restart },
    { State::fadingWithNext, Event::reset, State::fresh, Action::restartWithIncoming },
};

/** Events that reach each state from a reset, in the order of `states`. */
const std::vector<Event> pathTo[] {
    {},
    { Event::played },
    { Event::played, Event::offer },
    { Event::played, Event::offer, Event::turn },
    { Event::played, Event::offer, Event::turn, Event::caughtUp },
    { Event::played, Event::offer, Event::turn, Event::caughtUp, Event::offer },
};
} // namespace

// Every event in every state, each as a live hand-off reached by events alone: the rules above, and nothing else.
TEST (HandOff, TakesEveryEventInEveryStateByItsRules)
{
    for (std::size_t s = 0; s < std::size (states); ++s)
        for (const auto event : events)
        {
            HandOff handOff (HandOff::Shape::ramp);
            handOff.setFadeLength (100);

            for (const auto earlier : pathTo[s])
                handOff.on (earlier);

            ASSERT_EQ (handOff.state(), states[s]);

            Step expected { states[s], event, states[s], Action::none };
            for (const auto& rule : rules)
                if (rule.from == states[s] && rule.event == event)
                    expected = rule;

            const auto action = handOff.on (event);
            EXPECT_EQ (handOff.state(), expected.to) << "state " << s << ", event " << static_cast<int> (event);
            EXPECT_EQ (action, expected.action) << "state " << s << ", event " << static_cast<int> (event);
            EXPECT_EQ (HandOff::transition (states[s], event), (HandOff::Transition { expected.to, expected.action }));
        }
}

// A fade runs in blocks along its shape from its first sample to its last, then ends, and the next one begins anew;
// one of no length ends as it begins.
TEST (HandOff, FadesAlongItsShapeAndEndsWithTheBlockThatReachesItsLength)
{
    constexpr int length = 300;
    const auto toFade = [] (HandOff& handOff)
    {
        for (const auto event : { Event::played, Event::offer, Event::turn, Event::caughtUp })
            handOff.on (event);
    };

    for (const auto shape : { HandOff::Shape::ramp, HandOff::Shape::raisedCosine })
    {
        HandOff handOff (shape);
        handOff.setFadeLength (length);

        for (int fade = 0; fade < 2; ++fade)
        {
            toFade (handOff);
            ASSERT_EQ (handOff.state(), State::fading);

            for (int start = 0, block = 128; start < 2 * length; start += block)
            {
                ASSERT_EQ (handOff.fadeRemaining(), std::max (length - start, 0));
                ABuffer<double> old (1, block), played (1, block);
                old.view().fill (1);
                const auto action = handOff.isFading() ? handOff.crossfade (played, old) : Action::none;

                for (int k = 0; k < block && start < length; ++k)
                {
                    const double done = std::min (1.0, (start + k) / static_cast<double> (length));
                    const double w =
                        shape == HandOff::Shape::ramp ? done : (1 - std::cos (std::numbers::pi * done)) / 2;
                    ASSERT_NEAR (played[0][k], 1 - w, 1e-15) << start + k;
                }

                EXPECT_EQ (action, start < length && start + block >= length ? Action::endFade : Action::none);
                EXPECT_EQ (handOff.isFading(), start + block < length);
            }
        }

        handOff.setFadeLength (0);
        toFade (handOff);
        EXPECT_EQ (handOff.state(), State::steady);
    }
}
