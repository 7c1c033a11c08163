#include "dsp/convolution/IRConvolver.h"

#include "dsp/convolution/ConvolutionCosts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace dsp1d
{
namespace
{
constexpr int longestSharedIR = 1 << 16;
} // namespace

template <typename T>
IRConvolver<T>::IRConvolver()
{
    usePlanFor (0);

    for (auto& stage : stages)
        stage.kernel.setChannelMapping (head.getChannelMapping());
}

template <typename T>
void IRConvolver<T>::usePlanFor (int length)
{
    plan = PartitionPlan::make (length, plannedCalls);

    if (head.inputChannels() >= 0)
        head.setFormat (head.inputChannels(), plan.headPartition);

    for (std::size_t stage = 0; stage < stages.size(); ++stage)
        stages[stage].setPeriod (plan.stages[stage].partition);
}

template <typename T>
AudioBufferView<const T> IRConvolver<T>::tapsOf (AudioBufferView<const T> impulse, int first, int end) noexcept
{
    first = std::min (first, impulse.length);
    return impulse.slice (first, std::min (end, impulse.length) - first);
}

template <typename T>
void IRConvolver<T>::setChannelMapping (const FIRChannelMapping::Ptr& mapping)
{
    head.setChannelMapping (mapping);

    for (auto& stage : stages)
        stage.kernel.setChannelMapping (mapping);

    restartStages();
}

template <typename T>
void IRConvolver<T>::setBlockSize (int channels, int)
{
    head.setFormat (channels, plan.headPartition);

    for (auto& stage : stages)
        stage.setInputs (channels);

    restartStages();
}

template <typename T>
void IRConvolver<T>::loadSameImpulse (AudioBufferView<const T> impulse)
{
    usePlanFor (impulse.length);
    head.setIR (tapsOf (impulse, 0, plan.headEnd));

    for (std::size_t stage = 0; stage < stages.size(); ++stage)
        stages[stage].kernel.setIR (tapsOf (impulse, plan.stages[stage].firstTap, plan.stages[stage].end));

    restartStages();
}

template <typename T>
void IRConvolver<T>::setIRSize (int channels, int length)
{
    channels = channels == ABuffer<T>::keep ? head.irChannels() : channels;
    length = length == ABuffer<T>::keep ? irLength() : length;
    usePlanFor (length);
    head.setIRSize (channels, plan.headEnd);

    for (std::size_t stage = 0; stage < stages.size(); ++stage)
        stages[stage].kernel.setIRSize (channels, plan.stages[stage].end - plan.stages[stage].firstTap);

    restartStages();
}

template <typename T>
void IRConvolver<T>::setIRRows (int firstRow, AudioBufferView<const T> samples) noexcept
{
    // The rows are cut where the stored IR is, whatever their own length.
    head.setIRRows (firstRow, tapsOf (samples, 0, plan.headEnd));

    for (std::size_t stage = 0; stage < stages.size(); ++stage)
        stages[stage].kernel.setIRRows (firstRow,
                                        tapsOf (samples, plan.stages[stage].firstTap, plan.stages[stage].end));
}

template <typename T>
void IRConvolver<T>::restartStages()
{
    activeStages = 0;
    silence.resize (std::max (outputChannels(), 1), PartitionPlan::longestHeadPartition);

    for (auto& stage : stages)
    {
        stage.resizeBuffers();
        activeStages += stage.isIREmpty() ? 0 : 1;
    }

    chooseSpectraReach();
    reset();
}

namespace
{
/** A kernel reads the spectra of all its partitions once a frame. */
template <typename T>
std::int64_t spectraBytesPerSample (const ConvolutionCore<T>& kernel) noexcept
{
    if (!kernel.isReady() || kernel.isIREmpty())
        return 0;

    const int partition = kernel.blockSize();
    const std::int64_t values = 2 * PartitionPlan::binsOf (partition);
    const auto bytes = kernel.irChannels() * PartitionPlan::partitionsOf (kernel.irLength(), partition) * values
                       * std::int64_t { sizeof (T) };
    return bytes / partition;
}
} // namespace

template <typename T>
std::int64_t IRConvolver<T>::spectraReadPerSample() const noexcept
{
    auto bytes = spectraBytesPerSample (head);

    for (const auto& stage : stages)
        bytes += spectraBytesPerSample (stage.kernel);

    return bytes;
}

template <typename T>
void IRConvolver<T>::chooseSpectraReach() noexcept
{
    // Between two frames of a kernel, every convolver on the thread reads its share of spectra for as many samples.
    const auto readPerSample = spectraReadPerSample() + spectraBeside;
    const auto choose = [readPerSample] (ConvolutionCore<T>& kernel)
    {
        const bool far = kernel.isReady() && kernel.blockSize() * readPerSample > nearCacheBytes;
        kernel.setSpectraReach (far ? CacheReach::far : CacheReach::near);
    };

    choose (head);

    for (auto& stage : stages)
        choose (stage.kernel);
}

template <typename T>
bool IRConvolver<T>::isReady() const noexcept
{
    return head.isReady() && std::ranges::all_of (stages, [] (const LateStage& stage) { return stage.isReady(); });
}

template <typename T>
int IRConvolver<T>::irLength() const noexcept
{
    int length = head.irLength();

    for (const auto& stage : stages)
        length += stage.kernel.irLength();

    return length;
}

template <typename T>
void IRConvolver<T>::setOutputEnabled (int output, bool enabled) noexcept
{
    head.setOutputEnabled (output, enabled);

    for (auto& stage : stages)
        stage.setOutputEnabled (output, enabled);
}

template <typename T>
void IRConvolver<T>::setNoiseShaping (bool on) noexcept
{
    head.setNoiseShaping (on);

    for (auto& stage : stages)
        stage.kernel.setNoiseShaping (on);
}

template <typename T>
void IRConvolver<T>::setStepPhase (double share) noexcept
{
    // Each stage a little further on, so that the stages of one convolver do not meet either.
    for (auto& stage : stages)
    {
        stage.setPhase (share - std::floor (share));
        share += PartitionPlan::goldenShare;
    }
}

template <typename T>
typename IRConvolver<T>::StepCounts IRConvolver<T>::stepsTaken() const noexcept
{
    StepCounts steps;

    for (const auto& stage : stages)
    {
        steps.first += stage.stepsTaken().first;
        steps.older += stage.stepsTaken().older;
    }

    return steps;
}

template <typename T>
long long IRConvolver<T>::transformsMade() const noexcept
{
    long long made = head.transformsMade();

    for (const auto& stage : stages)
        made += stage.transformsMade();

    return made;
}

template <typename T>
void IRConvolver<T>::reset() noexcept
{
    head.reset();

    for (auto& stage : stages)
        stage.reset();

    framesPlaced = false;
    nextPosition = 0;
}

template <typename T>
void IRConvolver<T>::placeFramesAt (std::int64_t position) noexcept
{
    framesPlaced = true;

    if (!isReady())
        return;

    for (auto& stage : stages)
        stage.startAt (position);

    // The head's frames are short, so hearing silence up to there costs less than a call of a frame.
    const int partition = head.blockSize();
    const int inFrame = PartitionPlan::placeInFrame (position, partition);
    const auto gap = silence.view().slice (0, inFrame);
    gap.clear();
    head.process (gap, gap.sliceRows (0, 1));
}

template <typename T>
void IRConvolver<T>::prepareShared (SharedFrameTransforms<T>& shared, int channels)
{
    // A stage's lanes keep the frames it reads for an IR of up to `longestSharedIR` taps, in any plan; a longer IR
    // reads the rest from its own. Two streams for each input, as the engines of a crossfade need not be in step.
    std::vector<int> partitions, frames;

    for (const auto& lane : PartitionPlan::lanesForAnyPlan (longestSharedIR))
    {
        partitions.push_back (lane.partition);
        frames.push_back (lane.frames);
    }

    shared.resize (2 * channels, partitions, frames);
}

template <typename T>
void IRConvolver<T>::process (AudioBufferView<T> out, AudioBufferView<const T> in, const Call& call) noexcept
{
    if (!framesPlaced)
        placeFramesAt (call.position);

    const int total = std::min (in.length, out.length);
    nextPosition = call.position + total;

    if (call.shared != nullptr)
        call.shared->stepLedger().enter (call.position);

    if (activeStages == 0 || !isReady())
        return head.process (out, in, call);

    // The shortest period ends wherever a longer one does, as all begin together.
    for (int done = 0; done < total;)
    {
        const int count = std::min (stages[0].samplesLeftInPeriod(), total - done);
        processChunk (out.slice (done, count), in.slice (done, count), call.position + done, call);
        done += count;
    }

    out.slice (total, out.length - total).clear();
}

template <typename T>
void IRConvolver<T>::processChunk (AudioBufferView<T> out, AudioBufferView<const T> in, std::int64_t position,
                                   const Call& call) noexcept
{
    const auto active = std::span (stages).first (static_cast<std::size_t> (activeStages));

    for (auto& stage : active)
        stage.collect (in);

    head.process (out, in, call.from (position));

    if (call.shared != nullptr)
        countHeadCall (call.shared->stepLedger(), position, in.length);

    const auto outputs = out.sliceRows (0, std::min (out.rows, outputChannels()));

    for (auto& stage : active)
        stage.play (outputs, position, call);
}

template <typename T>
void IRConvolver<T>::countHeadCall (StepLedger& ledger, std::int64_t position, int length) const noexcept
{
    const int partition = head.blockSize();
    ConvolutionCosts::countHeadCall (ledger, partition, PartitionPlan::placeInFrame (position, partition), length,
                                     head.inputChannels(), outputChannels());
}

//==============================================================================
template <typename T>
void IRConvolver<T>::LateStage::setPeriod (int partition)
{
    if (partition == period)
        return;

    period = partition;

    if (kernel.inputChannels() >= 0)
        kernel.setFormat (kernel.inputChannels(), period);
}

template <typename T>
void IRConvolver<T>::LateStage::setInputs (int channels)
{
    kernel.setFormat (channels, period);
}

template <typename T>
void IRConvolver<T>::LateStage::resizeBuffers()
{
    // Not ready until both exist.
    playing = {};
    result.resize (kernel.outputChannels(), period);
    waiting.resize (std::max (kernel.inputChannels(), 0), period);
    playing.resize (kernel.outputChannels(), period);
}

template <typename T>
int IRConvolver<T>::LateStage::firstSteps() const noexcept
{
    return kernel.frameSteps().resultSteps();
}

template <typename T>
void IRConvolver<T>::LateStage::reset() noexcept
{
    // The input and the results are written whole before they are played, so only their silence need be known.
    kernel.reset();
    fill = 0;
    silentPeriods = 2;
    heardFor = -1;
    unheardFor = 0;
    busyFor = 0;
    busyUntil = Call::never;
    catchingUp = false;
    waitingFrame = false;
    stepsDone = kernel.stepsPerFrame();
    frameCost = ConvolutionCosts::ofFrame (kernel.frameSteps(), kernel.stepsPerFrame());

    offset = kernel.isReady() ? kernel.frameSteps().handOverAt (phase) : 0;
}

template <typename T>
void IRConvolver<T>::LateStage::startAt (std::int64_t position) noexcept
{
    fill = PartitionPlan::placeInFrame (position, period);
    kernel.frameToFill().slice (0, fill).clear();
}

template <typename T>
void IRConvolver<T>::LateStage::collect (AudioBufferView<const T> in) noexcept
{
    // Straight into the kernel, which takes it over at the hand-over.
    (waitingFrame ? waiting.view() : kernel.frameToFill()).slice (fill, in.length).copyFrom (in);
}

template <typename T>
void IRConvolver<T>::LateStage::play (AudioBufferView<T> out, std::int64_t position, const Call& call) noexcept
{
    if (silentPeriods == 0)
        out.addFrom (playing.slice (fill, out.length));

    fill += out.length;
    shared = call.shared;
    followWindows (position, position + out.length, call);

    if (shared != nullptr)
        shared->stepLedger().allow (frameCost * out.length / period);

    if (waitingFrame && fill >= offset)
        handOver();

    takeStepsDue();

    if (fill == period)
        endPeriod();

    shared = nullptr;
}

template <typename T>
void IRConvolver<T>::LateStage::followWindows (std::int64_t start, std::int64_t end, const Call& call) noexcept
{
    heardFor = call.heardUntil == Call::forever ? -1 : Call::samplesBetween (end, call.heardUntil);
    unheardFor = Call::samplesBetween (end, call.unheardUntil);

    // A new busy stretch starts over, even if one was being made up for.
    if (call.busyUntil != busyUntil)
    {
        busyUntil = call.busyUntil;
        catchingUp = false;
    }

    const bool wasBusy = Call::samplesBetween (start, busyUntil) > 0;
    busyFor = Call::samplesBetween (end, busyUntil);

    if (wasBusy && busyFor == 0)
    {
        catchingUp = true;
        caughtUpFrom = stepsDone;
        catchingUpFrom = end;
    }

    sinceBusy = catchingUp ? static_cast<int> (end - catchingUpFrom) : 0;
}

template <typename T>
int IRConvolver<T>::LateStage::stepsHeard() const noexcept
{
    const int all = kernel.stepsPerFrame();

    if (heardFor < 0)
        return all;

    // The first steps make what plays from the period after the hand-over's, the older ones what plays a period later.
    const int untilNextPeriod = period - fill;

    if (waitingFrame)
        return heardFor > untilNextPeriod ? all : firstSteps();

    return heardFor > untilNextPeriod + period ? all : heardFor > untilNextPeriod ? firstSteps() : 0;
}

template <typename T>
typename StageKernel<T>::FrameWork IRConvolver<T>::LateStage::workHeard() const noexcept
{
    using Work = typename StageKernel<T>::FrameWork;

    // For the frame handed over now: its result plays from the next period on, and the overlap it leaves for the next
    // frame's result in the period after, up to here; the older sums it makes are that next frame's.
    const int untilNextResultEnds = period - fill + 2 * period;
    return unheardFor < untilNextResultEnds            ? Work::all
           : unheardFor < untilNextResultEnds + period ? Work::olderSums
                                                       : Work::transformOnly;
}

template <typename T>
void IRConvolver<T>::LateStage::takeStepsUpTo (int step) noexcept
{
    const int last = std::min (step, kernel.stepsPerFrame());

    if (last <= stepsDone)
        return;

    // Steps that the frame's work passes over are not counted.
    for (int next = stepsDone; next < last; ++next)
        if (kernel.stepWorks (next))
            ++(next < firstSteps() ? steps.first : steps.older);

    kernel.takeSteps (last, result, shared);
    stepsDone = last;
}

template <typename T>
void IRConvolver<T>::LateStage::takeStepsDue() noexcept
{
    // At an even pace from the hand-over, so that the last step falls a period after it, or before.
    const int sinceHandOver = waitingFrame ? fill + period - offset : fill - offset;

    if (sinceHandOver < 0)
        return;

    const int stepsPerFrame = kernel.stepsPerFrame();
    int due = static_cast<int> (static_cast<long long> (stepsPerFrame) * sinceHandOver / period);

    if (busyFor > 0)
        due = std::min (due, stepsThatCannotWait (sinceHandOver, busyFor));
    else if (catchingUp)
        due = std::min (due, stepsCaughtUp());

    // Whatever the rounding, the result is made before it plays.
    const bool resultDue = fill == period && !waitingFrame;

    if (resultDue)
        due = std::max (due, firstSteps());

    due = std::min (due, stepsHeard());

    takeStepsUpTo (shared == nullptr ? due : stepsWithin (shared->stepLedger(), due, sinceHandOver, resultDue));
}

template <typename T>
int IRConvolver<T>::LateStage::stepsWithin (StepLedger& ledger, int due, int sinceHandOver,
                                            bool resultDue) const noexcept
{
    // What the block has no room for waits, as long as it can still be caught up with. Which steps cannot wait is only
    // asked once the block is full, and the steps that fit are taken together.
    int floor = -1;

    for (int next = stepsDone; next < due; ++next)
    {
        const double cost = kernel.stepWorks (next) ? ConvolutionCosts::ofStep (kernel.frameSteps(), next) : 0.0;

        if (cost > 0.0 && !ledger.admits (cost))
        {
            if (floor < 0)
                floor = std::max (stepsThatCannotWait (sinceHandOver, 0), resultDue ? firstSteps() : 0);

            if (next >= floor)
                return next;
        }

        ledger.spendOnStep (cost);
    }

    return due;
}

template <typename T>
int IRConvolver<T>::LateStage::stepsThatCannotWait (int sinceHandOver, int busy) const noexcept
{
    // All steps before the next hand-over, the first ones before the period ends.
    const auto roomAfterBusy = [this, busy] (int until) noexcept
    {
        const auto after = static_cast<long long> (std::max (until - busy, 0));
        return static_cast<int> (catchUpPace * kernel.stepsPerFrame() * after / period);
    };

    int steps = kernel.stepsPerFrame() - roomAfterBusy (period - sinceHandOver);

    if (!waitingFrame)
        steps = std::max (steps, firstSteps() - roomAfterBusy (period - fill));

    return std::max (steps, 0);
}

template <typename T>
int IRConvolver<T>::LateStage::stepsCaughtUp() const noexcept
{
    // Stages that were busy together catch up in different blocks, as they take their steps.
    const double pace = static_cast<double> (catchUpPace * kernel.stepsPerFrame()) / period;
    return caughtUpFrom + static_cast<int> (pace * sinceBusy + phase);
}

template <typename T>
void IRConvolver<T>::LateStage::handOver() noexcept
{
    // The older partitions of the frame before are summed before the newest one of this frame is added to them.
    takeStepsUpTo (stepsHeard());
    kernel.beginFilledSteps (workHeard());
    stepsDone = 0;
    kernel.frameToFill().slice (0, fill).copyFrom (waiting.slice (0, fill));
    waitingFrame = false;
    catchingUp = false;
}

template <typename T>
void IRConvolver<T>::LateStage::endPeriod() noexcept
{
    playing.swap (result);
    fill = 0;
    silentPeriods = std::max (silentPeriods - 1, 0);
    waitingFrame = true;

    if (offset == 0)
        handOver();
}

template <typename T>
void IRConvolver<T>::LateStage::setOutputEnabled (int output, bool enabled) noexcept
{
    if (!enabled || kernel.isOutputEnabled (output))
        return kernel.setOutputEnabled (output, enabled);

    // The steps left are taken now, so that the rebuild starts from a finished frame. Before the hand-over, that frame
    // is the one being played.
    takeStepsUpTo (kernel.stepsPerFrame());
    kernel.setOutputEnabled (output, enabled);

    if (waitingFrame)
        kernel.rebuildLate (output, {}, playing);
    else
        kernel.rebuildLate (output, playing, result);
}

template class IRConvolver<float>;
template class IRConvolver<double>;
} // namespace dsp1d
