#include "cabinet/slots/HandOffConvolver.h"

#include "cabinet/slots/SlotGroupInput.h"
#include "dsp/convolution/IRConvolver.h"
#include "dsp/convolution/Ringing.h"
#include "framework/plugin/SessionLimits.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace er3
{
using namespace dsp1d;

namespace
{
constexpr double crossfadeMs = 40.0;
constexpr int maxChannels = 2;

// Samples heard in one call while an engine catches up.
constexpr int hearingChunk = 4096;

// The thread that builds an engine may fall a second behind the audio thread, more as the history is rounded up to a
// power of two, before the history it reads is gone. Twice what it hears would be 128 MB at 768 kHz where 64 do.
int historyCapacity (double sampleRate) noexcept
{
    constexpr double behindSeconds = 1.0;
    return HandOffConvolver::heardSamples (sampleRate)
           + static_cast<int> (std::ceil (behindSeconds * std::clamp (sampleRate, 0.0, maxSessionRate)));
}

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
/** Engines whose frames begin at the same multiples of the longest period share their input's transforms: the slots
    of a group with each other, and an outgoing engine with the one that replaces it.
*/
std::int64_t frameStartAtOrBefore (std::int64_t position) noexcept
{
    return PartitionPlan::frameStartAtOrBefore (position, PartitionPlan::longestPeriod);
}
} // namespace

/** What a convolver has heard since prepare(), counted in samples. The audio thread writes it; any thread reads.

    Beside a group's history, which the group writes, it keeps only the start of what the convolver hears after each
    restart, where a slot that wakes up fades its input in.
*/
class HandOffConvolver::HeardInput
{
public:
    HeardInput (int channels, int capacity, const InputHistory* groupHistory)
        : shared (groupHistory != nullptr && groupHistory->channels() == channels),
          own (std::make_unique<InputHistory>()),
          history (shared ? groupHistory : own.get())
    {
        own->prepare (channels, shared ? restartFrames : capacity);
    }

    /** Whether it hears the group's history, in the group's count. */
    bool isShared() const noexcept { return shared; }

    std::int64_t end() const noexcept { return history->end(); }

    /** Any thread: the end of the last block that the convolver has played. Its next take-over is at this block start
        or a later one, so an engine built meanwhile hears no further, though the history may hold the next block
        already.
    */
    std::int64_t playedEnd() const noexcept { return played.load (std::memory_order_acquire); }

    /** Any thread: everything before this reads as silence. */
    std::int64_t silentUntil() const noexcept
    {
        return std::max<std::int64_t> (silentBefore.load (std::memory_order_acquire), 0);
    }

    /** Audio thread, once a block has been played. */
    void markPlayed() noexcept { played.store (end(), std::memory_order_release); }

    /** Audio thread, once a block. With `restart`, what came before it reads as silence. Returns where it starts. */
    std::int64_t hear (AudioBufferView<const double> in, bool restart) noexcept
    {
        if (!shared)
            own->write (in);

        const auto blockStart = history->end() - in.length;

        if (restart)
            silentBefore.store (blockStart, std::memory_order_release);

        if (shared)
        {
            if (restart)
                own->restartAt (blockStart);

            const auto room = silentBefore.load (std::memory_order_relaxed) + restartFrames - blockStart;

            if (room > 0 && own->end() == blockStart)
                own->write (in.slice (0, static_cast<int> (std::min<std::int64_t> (room, in.length))));
        }

        return blockStart;
    }

    /** Copies the samples from `from` on, as many as `out` is long and no further than end(). False if some have
        been overwritten meanwhile.
    */
    bool read (std::int64_t from, AudioBufferView<double> out) const noexcept
    {
        const auto silent = silentUntil();
        const auto ownEnd = shared ? std::max (own->end(), silent) : silent;
        const auto span = [&] (std::int64_t until, int done)
        { return static_cast<int> (std::clamp<std::int64_t> (until - (from + done), 0, out.length - done)); };

        const int zeros = span (silent, 0);
        out.slice (0, zeros).clear();

        const int kept = span (ownEnd, zeros);
        if (kept > 0)
            own->read (from + zeros, out.slice (zeros, kept));

        const int done = zeros + kept;
        history->read (from + done, out.slice (done, out.length - done));
        return history->holds (from);
    }

private:
    // Longer than a wake-up's fade at any rate a host runs.
    static constexpr int restartFrames = 8192;

    const bool shared;
    const std::unique_ptr<InputHistory> own; // The whole history, or with a group's only the start after a restart.
    const InputHistory* const history;       // Where the samples after that start are.
    std::atomic<std::int64_t> silentBefore { 0 }, played { 0 };
};

/** A convolver for one response and one number of inputs, ready to play when constructed. An empty response passes
    the input through.
*/
class HandOffConvolver::Engine
{
public:
    /** `readBeside`: the bytes of IR spectra that the other slots of its group read for each sample. */
    Engine (const ProcessSpec& format, int inputCount, AudioBufferView<const double> ir, int callLength,
            std::int64_t readBeside, double stepPhase)
        : inputs (inputCount), passesThrough (ir.isEmpty()), heardAtMost (heardSamples (format.sampleRate))
    {
        if (passesThrough)
            return;

        convolver.setChannelMapping (miniwl::makeRef<ParallelFIRChannelMapping>());
        convolver.setStepPhase (stepPhase);
        convolver.setBlockSize (inputs, format.blockSize);
        convolver.setPlannedCalls (callLength);
        convolver.setSpectraReadBeside (readBeside);
        convolver.setImpulse (ir);
        output.resize (convolver.outputChannels(), std::max (format.blockSize, hearingChunk));
        heardInput.resize (inputs, hearingChunk);
    }

    /** On the thread that builds it: hears as much of the history as the response is long, then what came meanwhile.
     */
    void listen (const HeardInput& history)
    {
        // What is heard here is never played, so it needs no noise against denormals, which would cost a fifth more.
        convolver.setNoiseShaping (false);
        hearHistory (history);
        convolver.setNoiseShaping (true);
    }

    void hearHistory (const HeardInput& history)
    {
        const int length = passesThrough ? 0 : std::min (convolver.irLength(), heardAtMost);
        constexpr int attempts = 3, roundsToCatchUp = 8, closeEnough = 32;

        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            // Silence is what a convolver that starts afresh hears anyway, as after a new format: that costs nothing.
            reset();
            heard = frameStartAtOrBefore (std::max (history.playedEnd() - length, history.silentUntil()));

            if (!hear (history, history.playedEnd(), heardAtMost))
                continue;

            // Hearing took time, in which the input went on.
            for (int round = 0; round < roundsToCatchUp && history.playedEnd() - heard > closeEnough; ++round)
                hear (history, history.playedEnd(), heardAtMost);

            return;
        }

        // Held up for longer than the history lasts: it enters without it.
        convolver.reset();
        heard = history.playedEnd();
    }

    /** Hears the history up to `until`, at most `most` samples of it, sharing the input's transforms if it is in step
        with those who share them. False, and deaf to what it missed, if the history no longer holds it.
    */
    bool hear (const HeardInput& history, std::int64_t until, int most,
               SharedFrameTransforms<double>* shared = nullptr) noexcept
    {
        if (passesThrough)
            heard = until;

        for (const auto last = std::min (until, heard + most); heard < last;)
        {
            const int count = static_cast<int> (std::min<std::int64_t> (last - heard, hearingChunk));
            const auto samples = heardInput.slice (0, count);

            if (!history.read (heard, samples))
            {
                // What it heard so far would otherwise be followed by what comes next, as if nothing lay between:
                // it starts from silence where it hears again.
                convolver.reset();
                heard = until;
                return false;
            }

            convolver.process (output.slice (0, count), samples, callAt (shared));
            heard += count;
        }

        return true;
    }

    bool hasHeard (std::int64_t until) const noexcept { return heard >= until; }

    std::int64_t spectraRead() const noexcept { return passesThrough ? 0 : convolver.spectraReadPerSample(); }

    /** Hears the history up to `until`, which it plays from at the earliest, at most `most` samples of it. Nothing it
        makes before then is heard, so it makes only what plays afterwards.
    */
    void catchUp (const HeardInput& history, std::int64_t until, int most) noexcept
    {
        if (heard < until)
            waitUnheardUntil (until);

        hear (history, until, most);
    }

    void process (AudioBufferView<double> out, AudioBufferView<const double> in,
                  SharedFrameTransforms<double>* shared) noexcept
    {
        const auto call = callAt (shared);
        heard += in.length;

        if (passesThrough)
            return out.copyFrom (in);

        const auto heardRows = in.sliceRows (0, std::min (inputs, in.rows));
        const int outputs = convolver.outputChannels();

        // Straight into `out`, which may be `in`: a single output serves every side once it is made.
        if (outputs == out.rows)
            return convolver.process (out, heardRows, call);

        if (outputs == 1 && out.rows > 1)
        {
            convolver.process (out.sliceRows (0, 1), heardRows, call);
            return out.sliceRows (1, out.rows - 1).copyFrom (out.sliceRows (0, 1));
        }

        const auto block = output.slice (0, in.length);
        convolver.process (block, heardRows, call);
        out.copyFrom (block);
    }

    /** Forgets the input; the next sample it hears places its frames. */
    void reset() noexcept
    {
        convolver.reset();
        windows = {};
    }

    /** It fades out over the next `samples` samples, and is not heard after them. */
    void fadeOutOver (int samples) noexcept { windows.heardUntil = heard + samples; }

    /** The next `samples` samples carry another engine's work too. */
    void shareBlocksFor (int samples) noexcept { windows.busyUntil = heard + samples; }

    /** Its output is played from `position` on at the earliest, and until then it only keeps up with the input. A
        later call that names an earlier position, as catching up does while it waits for a fade, changes nothing.
    */
    void waitUnheardUntil (std::int64_t position) noexcept
    {
        windows.unheardUntil = std::max (windows.unheardUntil, position);
    }

    long long transformsMade() const noexcept { return passesThrough ? 0 : convolver.transformsMade(); }

    /** Starts from silence at `position`. */
    void restartAt (std::int64_t position) noexcept
    {
        reset();
        heard = position;
    }

    /** For the list of engines that wait to be freed. */
    std::unique_ptr<Engine> nextRetired;

private:
    /** The next call of the convolver, from where it has heard up to. */
    IRConvolver<double>::Call callAt (SharedFrameTransforms<double>* shared) const noexcept
    {
        auto call = windows;
        call.position = heard;
        call.shared = shared;
        return call;
    }

    const int inputs;
    const bool passesThrough;
    const int heardAtMost; // Of the history, before it plays.
    IRConvolver<double> convolver;
    ABuffer<double> output, heardInput;
    std::int64_t heard = 0;            // The position, in the count of the history, of the next sample it hears.
    IRConvolver<double>::Call windows; // In that count: when it is heard, and when its blocks are busy.
};

HandOffConvolver::HandOffConvolver (int slotInGroup) : slot (slotInGroup) {}

HandOffConvolver::~HandOffConvolver()
{
    freeRetired();
    const std::unique_ptr<Engine> unheard (offered.exchange (nullptr));
    countSpectraRead (nullptr, 0);
}

void HandOffConvolver::prepare (const ProcessSpec& newSpec, SlotGroupInput* group)
{
    freeRetired();
    const std::unique_ptr<Engine> unheard (offered.exchange (nullptr));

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
    handOff.setFadeLength (std::max (msToSamples (crossfadeMs, spec.sampleRate), 1));
    outgoingBlock.resize (spec.getNumChannels(), spec.blockSize);
    history = std::make_unique<HeardInput> (historyChannels (spec), historyCapacity (spec.sampleRate),
                                            group != nullptr ? &group->history() : nullptr);
}

int HandOffConvolver::historyChannels (const ProcessSpec& format) noexcept
{
    return std::min (format.getNumChannels(), maxChannels);
}

int HandOffConvolver::heardSamples (double sampleRate) noexcept
{
    // With a longest period to spare, for the frame that hearing starts at, and for the resampler's rounding.
    constexpr int fewest = 1 << 16, spare = IRConvolver<double>::longestPeriod;
    const double longest = std::ceil (longestResponseSeconds * std::clamp (sampleRate, 0.0, maxSessionRate));
    return std::max (fewest, static_cast<int> (longest) + spare);
}

void HandOffConvolver::prepareShared (InputHistory& shared, const ProcessSpec& format)
{
    shared.prepare (historyChannels (format), historyCapacity (format.sampleRate));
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
        if (offerMayWait && offered.load (std::memory_order_acquire) == nullptr)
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

    const std::unique_ptr<Engine> unheard (offered.exchange (nullptr, std::memory_order_acq_rel));

    if (unheard == nullptr)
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
    freeRetired();

    // Before the next one is built, so that two engines of a slot that never plays never exist at once.
    takeBackOffer();

    const auto readBeside = countedIn != nullptr ? countedIn->spectraRead() - spectraRead : 0;
    // The slots of a group, and the two engines of a slot that a fade plays together, take their steps in different
    // blocks: each engine sits in the seat that the one it follows does not.
    const int seat = 1 - latest.seat;
    auto engine = std::make_unique<Engine> (spec, inputs, *ir, callLength, readBeside,
                                            PartitionPlan::stepPhaseOf (2 * slot + seat));
    engine->listen (*history);
    const int ringing = ir->isEmpty() ? 1 : dsp1d::ringingLength (ir->view());
    setLatest ({ std::move (ir), inputs, callLength, engine->spectraRead(), seat, ringing });
    countSpectraRead (countedIn, latest.spectra);
    plannedHead.store (PartitionPlan::headPartitionFor (callLength), std::memory_order_relaxed);

    // Nothing is offered now: only this thread offers, and it has taken back what the audio thread had not taken.
    offered.store (engine.release(), std::memory_order_release);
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

void HandOffConvolver::CallLengths::hear (int length) noexcept
{
    shortest = heard == 0 ? length : std::min (shortest, length);
    heard += length;

    // A call shorter than the head pays the head's whole transforms, so calls that drop settle after a few, and this
    // window counts as the first of two that want the shorter head. A block split once in a while, as at an
    // automation point, makes only one or two short calls, and leaves the head as it is.
    const int head = PartitionPlan::headPartitionFor (length);

    if (head >= PartitionPlan::headPartitionFor (settled()))
        shortInARow = 0;
    else if (++shortInARow == 1 || length < shortestInARow)
        shortestInARow = length;

    if (shortInARow >= callsThatDrop)
    {
        settledLength.store (shortestInARow, std::memory_order_relaxed);
        lastWindow = PartitionPlan::headPartitionFor (shortestInARow);
        shortInARow = 0;
    }

    if (heard < window)
        return;

    const int windowHead = PartitionPlan::headPartitionFor (shortest);

    if (windowHead == lastWindow)
        settledLength.store (shortest, std::memory_order_relaxed);

    lastWindow = windowHead;
    heard = 0;
}

void HandOffConvolver::CallLengths::forget() noexcept
{
    settledLength.store (PartitionPlan::defaultCalls, std::memory_order_relaxed);
    shortest = heard = lastWindow = shortInARow = shortestInARow = 0;
}

void HandOffConvolver::freeRetired() noexcept
{
    const std::unique_ptr<Engine> finished (retired.exchange (nullptr, std::memory_order_acquire));
}

void HandOffConvolver::retire (std::unique_ptr<Engine>& engine) noexcept
{
    if (engine == nullptr)
        return;

    // The audio thread is the only one that adds to the list, so nothing comes between these two.
    engine->nextRetired.reset (retired.exchange (nullptr, std::memory_order_acquire));
    retired.store (engine.release(), std::memory_order_release);
}

void HandOffConvolver::process (AudioBufferView<double> out, AudioBufferView<const double> in,
                                SlotGroupInput* group) noexcept
{
    if (history == nullptr)
        return out.copyFrom (in);

    // In the group's count, its engines' frames are the other slots' frames, whose transforms they share.
    const bool inGroup = group != nullptr && history->isShared();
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
    // Most blocks find nothing, and a plain look costs them none of the fence that an exchange is.
    if (offered.load (std::memory_order_relaxed) == nullptr)
        return;

    std::unique_ptr<Engine> engine (offered.exchange (nullptr, std::memory_order_acq_rel));

    if (engine == nullptr)
        return;

    retire (incoming);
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
            retire (playing);
            playing = std::move (incoming);
            playing->restartAt (blockStart);
            break;
        case Action::takeTurn:
            // Catching up from its turn on, it hears what came meanwhile in blocks where other slots do not.
            turn = turns != nullptr ? turns->take (blockStart) : blockStart;
            break;
        case Action::waitForFade: incoming->waitUnheardUntil (blockStart + handOff.fadeRemaining()); break;
        case Action::beginFade:
            retire (outgoing);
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
        case Action::endFade: retire (outgoing); break;
        case Action::restartWithIncoming:
            retire (playing);
            playing = std::move (incoming);
            [[fallthrough]];
        case Action::restart:
            retire (outgoing);

            if (playing != nullptr)
                playing->reset();
            break;
    }
}

void HandOffConvolver::run (Engine* engine, AudioBufferView<double> out, AudioBufferView<const double> in,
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
