#pragma once

#include "cabinet/slots/CallLengths.h"
#include "cabinet/slots/EngineExchange.h"
#include "cabinet/slots/GroupBlock.h"
#include "cabinet/slots/ResponseOffers.h"
#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/HandOff.h"
#include "framework/chain/ProcessSpec.h"

#include <cstdint>
#include <memory>

namespace er3
{
class SlotGroupInput;

/** A slot's convolver, which one other thread can give a new impulse response while the audio thread plays it.

    Every new response, of any shape, gets an engine of its own, built by the thread that sets it (see
    ResponseOffers and EngineBuilder) and handed to the audio thread without a lock (see EngineExchange). The audio
    thread takes the engine over, catches it up on the few samples that came meanwhile, and crossfades to it over
    40 ms, also to and from an empty response, which passes the input through. The slots of a group hear the group's
    input (see SlotGroupInput), share its transforms and take new engines over in turn (see GroupBlock). One set
    during a crossfade waits for it to end, unheard, doing only the work that what it plays afterwards needs; a later
    one replaces it. It neither waits nor allocates. Only a change after a reset, before anything has played, takes
    over at once. Every step of that is a transition of dsp1d::HandOff.

    The engines' partitions follow the calls the host makes (see PartitionPlan). When the calls settle on lengths that
    another plan fits better, replan() builds an engine of the same response with that plan, which takes over in the
    same way; as both give the same output, nothing changes in the sound.
*/
class HandOffConvolver
{
public:
    /** See CallLengths. */
    static constexpr int callsThatDrop = CallLengths::callsThatDrop;

    /** `slot`: its place in its group, from 0, which sets where in their periods its engines take their steps. */
    explicit HandOffConvolver (int slot = 0);
    ~HandOffConvolver();

    /** Forgets the response, but for playLatestAgain(). No other call may overlap this one.

        The engines hear the history of `group`, which must outlive the convolver and be prepared for the same format
        first, and which is then the one that process() is handed. Without a group the convolver keeps a history of
        its own. For the first 8192 samples after a reset it keeps what it hears itself, as a slot that wakes up fades
        its input in; after that its input must be the group's.

        The group also counts the spectra that its slots' latest responses read, by which each new engine chooses how
        to read its own.
    */
    void prepare (const dsp1d::ProcessSpec&, SlotGroupInput* group = nullptr);

    /** Plays again, right after a prepare(), the response it played before it: for one that could not be made anew
        for the new format. Not on the audio thread; does nothing once setIR() has given another since the prepare.
    */
    void playLatestAgain();

    /** Not on the audio thread. Does nothing before prepare(), or if nothing differs from the last call.

        The first two rows count. The output is the left input through each, or with `stereo` each input through its
        own; a single row serves both sides. An empty response passes the input through.
    */
    void setIR (dsp1d::AudioBufferView<const float> ir, bool stereo);

    /** Not on the audio thread, nor overlapping prepare(). If the calls heard lately have settled on lengths that
        another partition plan fits, builds an engine for the latest response with that plan, as setIR() does for a
        new response. Returns whether it did.
    */
    bool replan();

    /** Any thread: the call length that the calls heard lately have settled on, which the next engine's plan fits. */
    int settledCalls() const noexcept { return calls.settled(); }

    /** Any thread, without waiting: whether replan() may find a plan to build, as it does when the settled calls want
        another head than the latest engine's. False only when it would not.
    */
    bool mayReplan() const noexcept { return offers.mayReplan(); }

    /** Audio thread. The block is no longer than prepared. `out` may be `in`. `group` must be the one given to
        prepare(), which its owner has written this block to already, or null for a convolver without a group. Handed
        any other, it asserts in a debug build, and plays nothing and hears nothing of the block.
    */
    void process (dsp1d::AudioBufferView<double> out, dsp1d::AudioBufferView<const double> in,
                  SlotGroupInput* group = nullptr) noexcept;

    /** Any thread, without waiting: how many samples the latest response rings for (see `dsp1d::ringingLength`) at the
        session's rate, with its tail lifted by `liftDb` (see `dsp1d::RingingLadder`); 1 while the input passes
        through. What the slot plays meets it once the latest response has taken over.
    */
    int ringingLength (double liftDb = 0.0) const noexcept { return offers.ringingLength (liftDb); }

    /** Forgets the input so far. Must not overlap process(). */
    void reset() noexcept;

    /** The forward and inverse transforms of input and output that its engines have made in process() since
        construction, counted the same on any machine. Not while process() runs.
    */
    long long transformsMade() const noexcept { return transforms; }

private:
    /** An incoming engine makes up what it missed at this many times the pace of the input, and by at least this many
        samples a block, so that calls of a few samples make up a long wait in time as well.
    */
    static constexpr int catchUpPace = 2, leastCatchUpPerBlock = 64;

    /** The block `in`, which starts at `start`, with what it shares in it: the group's, if it hears the group's count.
     */
    GroupBlock blockOf (dsp1d::AudioBufferView<const double> in, std::int64_t start) noexcept;
    void takeOffer (const GroupBlock&) noexcept;
    /** True if the incoming engine has caught up and waits for the fade to end, to hear this block too. */
    bool catchUpIncoming (const GroupBlock&) noexcept;
    /** Moves the hand-off on by `event`, and does with the engines what its transition asks. */
    void handle (dsp1d::HandOff::Event, const GroupBlock&) noexcept;
    void act (dsp1d::HandOff::Action, const GroupBlock&) noexcept;
    void render (dsp1d::AudioBufferView<double> out, const GroupBlock&) noexcept;
    void run (SlotEngine*, dsp1d::AudioBufferView<double> out, const GroupBlock&) noexcept;

    SlotGroupInput* group = nullptr; // Set by prepare(), which no other call overlaps.
    std::unique_ptr<HeardInput> history;
    CallLengths calls;

    // The threads that set responses or replan build engines and offer them here, and the audio thread hands them
    // back here once played out.
    EngineExchange exchange;
    ResponseOffers offers;

    // The audio thread's. No engine means the input passes through.
    dsp1d::HandOff handOff { dsp1d::HandOff::Shape::ramp };
    std::unique_ptr<SlotEngine> playing, outgoing, incoming;
    dsp1d::ABuffer<double> outgoingBlock;
    std::int64_t turn = 0; // The incoming engine that waits for its turn catches up from the block that holds it.
    long long transforms = 0;
};
} // namespace er3
