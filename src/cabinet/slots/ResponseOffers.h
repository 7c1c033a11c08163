#pragma once

#include "cabinet/slots/CallLengths.h"
#include "cabinet/slots/EngineBuilder.h"
#include "cabinet/slots/EngineExchange.h"
#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/PartitionPlan.h"
#include "dsp/convolution/Ringing.h"
#include "framework/chain/ProcessSpec.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace er3
{
class SlotGroupInput;

/** The responses that a slot hands to its audio thread, on the threads that set them or replan, one at a time: which
    one is the latest, which one the audio thread took last, and which one played before a prepare. For each it has
    an engine built and offers it through the slot's exchange; one that the audio thread has not taken yet gives way
    to the next. It also counts in the slot's group the spectra that the latest engine reads.

    Those calls serialise themselves with a lock of their own. The audio thread never comes here: it only takes what
    the exchange holds.
*/
class ResponseOffers
{
public:
    /** `calls`: what the slot's audio thread has heard, which each new engine's plan fits. Both must outlive it. */
    ResponseOffers (int slot, EngineExchange& exchange, const CallLengths& calls) noexcept;
    ~ResponseOffers();

    /** Forgets the responses, but for playLatestAgain(), and counts nothing in a group any more. Then the engines
        built play `format`, hear `history` and count their spectra in `group`, if there is one; all must outlive
        them. With the audio thread stopped, and no other call overlapping.
    */
    void prepare (const dsp1d::ProcessSpec& format, const HeardInput& history, SlotGroupInput* group);

    /** See HandOffConvolver::setIR(). Does nothing before prepare(). */
    void set (dsp1d::AudioBufferView<const float> ir, bool stereo);

    /** See HandOffConvolver::playLatestAgain(). */
    void playLatestAgain();

    /** See HandOffConvolver::replan(). */
    bool replan();

    /** Any thread, without waiting: whether replan() may find a plan to build. False only when it would not. */
    bool mayReplan() const noexcept
    {
        return dsp1d::PartitionPlan::headPartitionFor (calls.settled()) != plannedHead.load (std::memory_order_relaxed);
    }

    /** Any thread, without waiting: how many samples the latest response rings for with its tail lifted by `liftDb`
        (see `dsp1d::RingingLadder`); 1 while the input passes.
    */
    int ringingLength (double liftDb = 0.0) const noexcept { return latestRinging.lengthFor (liftDb); }

private:
    /** A response given to an engine, which the engine does not keep. */
    struct Response
    {
        std::shared_ptr<const dsp1d::ABuffer<double>> samples;
        int inputs = 0;
        int calls = 0;            // That its engine's plan fits.
        std::int64_t spectra = 0; // The bytes of spectra its engine reads for each sample.
        int seat = 1;             // Of the slot's two, for its engine's step phase; the first engine takes 0.
        // An empty response passes the input.
        dsp1d::RingingLadder::Lengths ringing = dsp1d::RingingLadder::uniform (1);

        bool isEmpty() const noexcept { return samples == nullptr || samples->isEmpty(); }
    };

    /** Builds and offers an engine for `ir`, in place of one not yet taken. */
    void offer (std::shared_ptr<const dsp1d::ABuffer<double>> ir, int inputs, int callLength);
    /** Makes this the latest response. */
    void setLatest (Response) noexcept;
    /** Takes back an engine offered and not yet taken, which is then never heard. */
    void takeBackOffer() noexcept;
    /** Counts `bytesPerSample` for this slot in its group, in place of what it counted there before. */
    void countSpectraRead (std::int64_t bytesPerSample) noexcept;

    EngineExchange& exchange;
    const CallLengths& calls;
    std::mutex building;
    EngineBuilder builder;
    dsp1d::ProcessSpec spec;
    SlotGroupInput* group = nullptr;

    // The response of the engine offered last, or of the one the audio thread took last, and while an offer may be
    // waiting, that of the one taken before it.
    Response latest, taken, beforePrepare;
    bool offerMayWait = false;
    std::int64_t spectraRead = 0; // What the latest engine reads, as its group counts it.
    dsp1d::RingingLadder latestRinging;
    std::atomic<int> plannedHead { dsp1d::PartitionPlan::headPartitionFor (dsp1d::PartitionPlan::defaultCalls) };
};
} // namespace er3
