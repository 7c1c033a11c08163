#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/ConvolutionCall.h"
#include "dsp/convolution/StageKernel.h"
#include "dsp/convolution/StageStepCounts.h"

#include <cstdint>

namespace dsp1d
{
/** Taps from twice its partition on, up to where the next stage begins.

    A frame is handed to the kernel `offset` samples into the period after it was heard. Its first steps, which
    make the result played in the period after that, end within the period; the older partitions' steps, which
    belong to the next frame, wrap into the next period's first `offset` samples, while the samples heard
    meanwhile wait here.
*/
template <typename T>
class LateStage
{
public:
    using Call = ConvolutionCall<T>;

    /** Replans the kernel for a new partition, once it has a format. */
    void setPeriod (int partition);
    void setPhase (double share) noexcept { phase = share; }
    StageKernel<T> kernel;

    void setInputs (int channels);
    void resizeBuffers();
    bool isReady() const noexcept { return kernel.isReady() && playing.rows() == kernel.outputChannels(); }
    bool isIREmpty() const noexcept { return kernel.isIREmpty(); }
    int samplesLeftInPeriod() const noexcept { return period - fill; }
    StageStepCounts stepsTaken() const noexcept { return steps; }

    /** Before the head writes `out`, which may be `in`. */
    void collect (AudioBufferView<const T> in) noexcept;

    /** Adds this period's output, which begins at `position`, and takes the steps that are due. Never crosses the
        end of a period.
    */
    void play (AudioBufferView<T> out, std::int64_t position, const Call& call) noexcept;

    void setOutputEnabled (int output, bool enabled) noexcept;
    long long transformsMade() const noexcept { return kernel.transformsMade(); }
    void reset() noexcept;

    /** After reset(): the period began `position` samples ago, and all of it so far was silence. */
    void startAt (std::int64_t position) noexcept;

private:
    /** How much faster than the even pace a stage may take the steps it put off, after a busy stretch or when the
        StepLedger found no room for them, so that it still ends them in time.
    */
    static constexpr int catchUpPace = 2;

    /** Those that the time after `busy` samples more, at the pace of catching up, leaves no room for. */
    int stepsThatCannotWait (int sinceHandOver, int busy) const noexcept;
    int stepsCaughtUp (std::int64_t now) const noexcept;
    int firstSteps() const noexcept;
    /** Follows the call's busy stretch, `until`, over the samples from `start` to `end`. */
    void followBusy (std::int64_t start, std::int64_t end, std::int64_t until) noexcept;
    // `now` is the call being played, from the end of the samples played so far: its windows say which steps and
    // which work are heard, and it shares its transforms.
    int stepsHeard (const Call& now) const noexcept;
    typename StageKernel<T>::FrameWork workHeard (const Call& now) const noexcept;
    /** Takes the steps up to `step`, sharing what `now` shares. */
    void takeStepsUpTo (int step, const Call& now) noexcept;
    void takeStepsDue (const Call& now) noexcept;
    /** The steps to take up to, of those `due`: as far as the block has room for them, and at least those that
        cannot wait. Counts the ones it returns in the ledger.
    */
    int stepsWithin (StepLedger& ledger, int due, int sinceHandOver, bool resultDue) const noexcept;
    void handOver (const Call& now) noexcept;
    void endPeriod (const Call& now) noexcept;

    int period = 0, fill = 0;
    int offset = 0;            // Into each period, where the frame heard in the one before is handed over.
    bool waitingFrame = false; // A frame is heard whole and not yet handed over.
    int silentPeriods = 0;     // After a reset: this one, and the next, whose result was being built.
    double frameCost = 0.0;    // Of all the steps of a frame, as ConvolutionCosts models it.
    // The busy stretch last followed (see ConvolutionCall::busyUntil), and after it: whether the stage is catching up,
    // behind the even pace until the next hand-over, from the steps done where the stretch ended.
    std::int64_t busyUntil = Call::never;
    bool catchingUp = false;
    int caughtUpFrom = 0;
    std::int64_t catchingUpFrom = 0;
    double phase = 0.0;
    int stepsDone = 0; // Of the frame in the kernel.
    StageStepCounts steps;
    ABuffer<T> playing; // The result of the period before last, played during this one.
    ABuffer<T> result;  // The result of the last period, built during this one.
    ABuffer<T> waiting; // What this period heard before the hand-over.
};
} // namespace dsp1d
