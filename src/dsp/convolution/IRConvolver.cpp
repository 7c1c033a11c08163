/*
 * Splits a long impulse response by tap range between a head, which answers without latency, and
 * later stages with partitions of their own, and plays them all into one output. A plan made from
 * the response's length sets the cuts. Changes of mapping, inputs, impulse or size end in
 * restartStages(), which recounts the stages in use and forgets the input so far. The first
 * process() after that aligns all frames to the call's position. Each call is then cut where the
 * first stage's period ends, and in each chunk the stages collect the input before the head writes
 * and they play.
 */
#include "dsp/convolution/IRConvolver.h"

#include "dsp/convolution/ConvolutionCosts.h"
#include "dsp/convolution/NoiseSumMemo.h"
#include "dsp/convolution/SharedFrameTransforms.h"
#include "dsp/convolution/StepLedger.h"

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
    // An empty response still gets a plan, so the setters can read its head partition and cuts
    // before an impulse is loaded.
    usePlanFor (0);

    for (auto& stage : stages)
        stage.kernel.setChannelMapping (head.getChannelMapping());
}

// Only plans and sets formats and periods: the kernels still hold taps cut for the former plan.
// Callers that change the length must hand out the taps again and then call restartStages().
template <typename T>
void IRConvolver<T>::usePlanFor (int length)
{
    plan = PartitionPlan::make (length, plannedCalls);

    // A negative channel count means that no inputs are set yet; setInputs() then passes on the
    // partition planned here.
    if (head.inputChannels() >= 0)
        head.setFormat (head.inputChannels(), plan.headPartition);

    for (std::size_t stage = 0; stage < stages.size(); ++stage)
        stages[stage].setPeriod (plan.stages[stage].partition);
}

template <typename T>
AudioBufferView<const T> IRConvolver<T>::tapsOf (AudioBufferView<const T> impulse, int first, int end) noexcept
{
    // Clipping the start as well keeps the length from going negative. For taps 256 to 1024, an
    // impulse of 500 gives 244 taps from 256 on, and one of 100 gives an empty view at 100.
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
void IRConvolver<T>::setInputs (int channels)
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
    // Both kept values are read before a kernel is resized: irLength() sums the kernels' present
    // lengths, and would mix old and new ones later.
    channels = channels == ABuffer<T>::keep ? head.irChannels() : channels;
    length = length == ABuffer<T>::keep ? irLength() : length;
    usePlanFor (length);
    head.setIRSize (channels, plan.headEnd);

    for (std::size_t stage = 0; stage < stages.size(); ++stage)
        stages[stage].kernel.setIRSize (channels, plan.stages[stage].end - plan.stages[stage].firstTap);

    restartStages();
}

// Neither plans nor restarts, so the stored size and the frames under way stay as they are. A
// different length has to go through setIRSize() or loadSameImpulse() first.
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
    // processChunk() takes this many stages from the front, so the stages with taps must come
    // before the empty ones.
    activeStages = 0;
    // At least one row, as placeFramesAt() feeds the first one to the head, and long enough for a
    // partial frame of the head in any plan.
    silence.resize (std::max (outputChannels(), 1), PartitionPlan::longestHeadPartition);

    for (auto& stage : stages)
    {
        stage.resizeBuffers();
        activeStages += stage.isIREmpty() ? 0 : 1;
    }

    // Needs every kernel's final size, since each kernel's choice depends on what all of them
    // read.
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
    // In 64 bits, which carries over to the product below, so that a long response with many
    // channels does not outgrow an int.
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
        // A kernel returns to the same spectra one partition later, after blockSize() *
        // readPerSample other bytes have gone by. With 512 samples and 2000 bytes a sample that is
        // 1,024,000 bytes; above nearCacheBytes they count as far. Long partitions therefore
        // become far sooner than the head.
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
    return head.isReady() && std::ranges::all_of (stages, [] (const LateStage<T>& stage) { return stage.isReady(); });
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
    // Stages without taps are told too, so that one which gets taps from a later impulse agrees
    // with the head.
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
        // Keeps the fraction only, in 0 to 1 without 1: 1.3 becomes 0.3, and -0.25 becomes 0.75.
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

    // Without a next position, the following process() places the frames anew at its own position.
    nextPosition.reset();
}

// Makes frames start where the position's grid has them, not where playing happens to begin. If
// the position lies 232 samples into a head frame, the head hears 232 zeros and continues from
// there.
template <typename T>
void IRConvolver<T>::placeFramesAt (std::int64_t position) noexcept
{
    if (!isReady())
        return;

    for (auto& stage : stages)
        stage.startAt (position);

    // The head's frames are short, so hearing silence up to there costs less than a call of a frame.
    const int partition = head.blockSize();
    const int inFrame = PartitionPlan::placeInFrame (position, partition);
    const auto gap = silence.view().slice (0, inFrame);
    // The buffer is also the head's output below, so it may hold what an earlier call wrote.
    gap.clear();
    head.process (gap, gap.sliceRows (0, 1));
}

template <typename T>
void IRConvolver<T>::prepareShared (SharedFrameTransforms<T>& transforms, NoiseSumMemo<T>& noiseSums, int channels)
{
    // A stage's lanes keep the frames it reads for an IR of up to `longestSharedIR` taps, in any plan; a longer IR
    // reads the rest from its own. Two streams for each input, as the engines of a crossfade need not be in step.
    std::vector<int> partitions, frames;

    for (const auto& lane : PartitionPlan::lanesForAnyPlan (longestSharedIR))
    {
        partitions.push_back (lane.partition);
        frames.push_back (lane.frames);
    }

    transforms.resize (2 * channels, partitions, frames);
    noiseSums.resize (partitions);
}

template <typename T>
void IRConvolver<T>::process (AudioBufferView<T> out, AudioBufferView<const T> in, const Call& call) noexcept
{
    if (!nextPosition)
        placeFramesAt (call.position);

    const int total = std::min (in.length, out.length);
    // Set even if the kernels are not ready; the restart that follows a change of format clears
    // it, so the frames still get placed.
    nextPosition = call.position + total;

    if (call.ledger != nullptr)
        call.ledger->enter (call.position);

    // With no stage to feed there are no periods to cut at, and the head takes the call whole,
    // also when it only passes the input through.
    if (activeStages == 0 || !isReady())
        return head.process (out, in, call);

    // The shortest period ends wherever a longer one does, as all begin together.
    for (int done = 0; done < total;)
    {
        // With 100 samples left in a period of 128, a call of 256 runs as 100, 128 and 28. No
        // chunk crosses a period's end, so a stage meets it only between chunks.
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

    // Must come before the head: `out` may be `in`, and the head overwrites it.
    for (auto& stage : active)
        stage.collect (in);

    head.process (out, in, call.from (position));

    if (call.ledger != nullptr)
        countHeadCall (*call.ledger, position, in.length);

    // The head has already zeroed the rows beyond its outputs, and the stages have nothing for
    // them.
    const auto outputs = out.sliceRows (0, std::min (out.rows, outputChannels()));

    // After the head, which writes its output rather than adding to what is there.
    for (auto& stage : active)
        stage.play (outputs, position, call);
}

// The place in the frame, worked out from the position, matches the head's own fill because
// placeFramesAt() aligned the two.
template <typename T>
void IRConvolver<T>::countHeadCall (StepLedger& ledger, std::int64_t position, int length) const noexcept
{
    const int partition = head.blockSize();
    ConvolutionCosts::countHeadCall (ledger, partition, PartitionPlan::placeInFrame (position, partition), length,
                                     head.inputChannels(), outputChannels());
}

// The members are defined here and not in the header, so another sample type would need its own
// line.
template class IRConvolver<float>;
template class IRConvolver<double>;
} // namespace dsp1d
