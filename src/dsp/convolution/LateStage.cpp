#include "dsp/convolution/LateStage.h"

#include "dsp/convolution/ConvolutionCosts.h"
#include "dsp/convolution/PartitionPlan.h"
#include "dsp/convolution/StepLedger.h"

#include <algorithm>

namespace dsp1d
{
template <typename T>
void LateStage<T>::setPeriod (int partition)
{
    if (partition == period)
        return;

    period = partition;

    if (kernel.inputChannels() >= 0)
        kernel.setFormat (kernel.inputChannels(), period);
}

template <typename T>
void LateStage<T>::setInputs (int channels)
{
    kernel.setFormat (channels, period);
}

template <typename T>
void LateStage<T>::resizeBuffers()
{
    // Not ready until both exist.
    playing = {};
    result.resize (kernel.outputChannels(), period);
    waiting.resize (std::max (kernel.inputChannels(), 0), period);
    playing.resize (kernel.outputChannels(), period);
}

template <typename T>
int LateStage<T>::firstSteps() const noexcept
{
    return kernel.frameSteps().resultSteps();
}

template <typename T>
void LateStage<T>::reset() noexcept
{
    // The input and the results are written whole before they are played, so only their silence need be known.
    kernel.reset();
    fill = 0;
    silentPeriods = 2;
    busyUntil = Call::never;
    catchingUp = false;
    waitingFrame = false;
    stepsDone = kernel.stepsPerFrame();
    frameCost = ConvolutionCosts::ofFrame (kernel.frameSteps(), kernel.stepsPerFrame());

    offset = kernel.isReady() ? kernel.frameSteps().handOverAt (phase) : 0;
}

template <typename T>
void LateStage<T>::startAt (std::int64_t position) noexcept
{
    fill = PartitionPlan::placeInFrame (position, period);
    kernel.frameToFill().slice (0, fill).clear();
}

template <typename T>
void LateStage<T>::collect (AudioBufferView<const T> in) noexcept
{
    // Straight into the kernel, which takes it over at the hand-over.
    (waitingFrame ? waiting.view() : kernel.frameToFill()).slice (fill, in.length).copyFrom (in);
}

template <typename T>
void LateStage<T>::play (AudioBufferView<T> out, std::int64_t position, const Call& call) noexcept
{
    if (silentPeriods == 0)
        out.addFrom (playing.slice (fill, out.length));

    fill += out.length;
    const auto now = call.from (position + out.length);
    followBusy (position, now.position, call.busyUntil);

    if (now.ledger != nullptr)
        now.ledger->allow (frameCost * out.length / period);

    if (waitingFrame && fill >= offset)
        handOver (now);

    takeStepsDue (now);

    if (fill == period)
        endPeriod (now);
}

template <typename T>
void LateStage<T>::followBusy (std::int64_t start, std::int64_t end, std::int64_t until) noexcept
{
    // A new busy stretch starts over, even if one was being made up for.
    if (until != busyUntil)
    {
        busyUntil = until;
        catchingUp = false;
    }

    if (start < busyUntil && busyUntil <= end)
    {
        catchingUp = true;
        caughtUpFrom = stepsDone;
        catchingUpFrom = end;
    }
}

template <typename T>
int LateStage<T>::stepsHeard (const Call& now) const noexcept
{
    const int all = kernel.stepsPerFrame();

    // The first steps make what plays from the period after the hand-over's, the older ones what plays a period later.
    const auto periodEnds = now.position + (period - fill);

    if (waitingFrame)
        return now.heardUntil > periodEnds ? all : firstSteps();

    return now.heardUntil > periodEnds + period ? all : now.heardUntil > periodEnds ? firstSteps() : 0;
}

template <typename T>
typename StageKernel<T>::FrameWork LateStage<T>::workHeard (const Call& now) const noexcept
{
    using Work = typename StageKernel<T>::FrameWork;

    // For the frame handed over now: its result plays from the next period on, and the overlap it leaves for the next
    // frame's result in the period after, up to here; the older sums it makes are that next frame's.
    const auto nextResultEnds = now.position + (period - fill) + 2 * period;
    return now.unheardUntil < nextResultEnds            ? Work::all
           : now.unheardUntil < nextResultEnds + period ? Work::olderSums
                                                        : Work::transformOnly;
}

template <typename T>
void LateStage<T>::takeStepsUpTo (int step, const Call& now) noexcept
{
    const int last = std::min (step, kernel.stepsPerFrame());

    if (last <= stepsDone)
        return;

    // Steps that the frame's work passes over are not counted.
    for (int next = stepsDone; next < last; ++next)
        if (kernel.stepWorks (next))
            ++(next < firstSteps() ? steps.first : steps.older);

    kernel.takeSteps (last, result, now.transforms, now.noiseSums);
    stepsDone = last;
}

template <typename T>
void LateStage<T>::takeStepsDue (const Call& now) noexcept
{
    // At an even pace from the hand-over, so that the last step falls a period after it, or before.
    const int sinceHandOver = waitingFrame ? fill + period - offset : fill - offset;

    if (sinceHandOver < 0)
        return;

    const int stepsPerFrame = kernel.stepsPerFrame();
    int due = static_cast<int> (static_cast<long long> (stepsPerFrame) * sinceHandOver / period);

    if (const int busy = Call::samplesBetween (now.position, busyUntil); busy > 0)
        due = std::min (due, stepsThatCannotWait (sinceHandOver, busy));
    else if (catchingUp)
        due = std::min (due, stepsCaughtUp (now.position));

    // Whatever the rounding, the result is made before it plays.
    const bool resultDue = fill == period && !waitingFrame;

    if (resultDue)
        due = std::max (due, firstSteps());

    due = std::min (due, stepsHeard (now));

    if (now.ledger != nullptr)
        due = stepsWithin (*now.ledger, due, sinceHandOver, resultDue);

    takeStepsUpTo (due, now);
}

template <typename T>
int LateStage<T>::stepsWithin (StepLedger& ledger, int due, int sinceHandOver, bool resultDue) const noexcept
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
int LateStage<T>::stepsThatCannotWait (int sinceHandOver, int busy) const noexcept
{
    // All steps before the next hand-over, the first ones before the period ends.
    const auto roomUntil = [this, busy] (int until) noexcept
    {
        const auto after = static_cast<long long> (std::max (until - busy, 0));
        return static_cast<int> (catchUpPace * kernel.stepsPerFrame() * after / period);
    };

    int steps = kernel.stepsPerFrame() - roomUntil (period - sinceHandOver);

    if (!waitingFrame)
        steps = std::max (steps, firstSteps() - roomUntil (period - fill));

    return std::max (steps, 0);
}

template <typename T>
int LateStage<T>::stepsCaughtUp (std::int64_t now) const noexcept
{
    // Stages that were busy together catch up in different blocks, as they take their steps.
    const double pace = static_cast<double> (catchUpPace * kernel.stepsPerFrame()) / period;
    return caughtUpFrom + static_cast<int> (pace * static_cast<double> (now - catchingUpFrom) + phase);
}

template <typename T>
void LateStage<T>::handOver (const Call& now) noexcept
{
    // The older partitions of the frame before are summed before the newest one of this frame is added to them.
    takeStepsUpTo (stepsHeard (now), now);
    kernel.beginFilledSteps (workHeard (now));
    stepsDone = 0;
    kernel.frameToFill().slice (0, fill).copyFrom (waiting.slice (0, fill));
    waitingFrame = false;
    catchingUp = false;
}

template <typename T>
void LateStage<T>::endPeriod (const Call& now) noexcept
{
    playing.swap (result);
    fill = 0;
    silentPeriods = std::max (silentPeriods - 1, 0);
    waitingFrame = true;

    if (offset == 0)
        handOver (now);
}

template <typename T>
void LateStage<T>::setOutputEnabled (int output, bool enabled) noexcept
{
    if (!enabled || kernel.isOutputEnabled (output))
        return kernel.setOutputEnabled (output, enabled);

    // The steps left are taken now, so that the rebuild starts from a finished frame. Before the hand-over, that frame
    // is the one being played.
    takeStepsUpTo (kernel.stepsPerFrame(), Call {});
    kernel.setOutputEnabled (output, enabled);

    if (waitingFrame)
        kernel.rebuildLate (output, {}, playing);
    else
        kernel.rebuildLate (output, playing, result);
}

template class LateStage<float>;
template class LateStage<double>;
} // namespace dsp1d
