#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/ConvolutionNoise.h"
#include "dsp/convolution/FIRChannelMapping.h"
#include "dsp/convolution/FrameSteps.h"
#include "dsp/convolution/SharedFrameTransforms.h"
#include "dsp/fft/FFTKernel.h"
#include "dsp/fft/RealFFTInPasses.h"
#include "dsp/math/VectorKernels.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dsp1d
{
/** Convolution without latency, in uniform partitions, for float or double: the spectra of the input's frames in a
    delay line, their products with the IR's partitions summed, and the results' overlaps added.

    Input is cut into frames as long as a partition, and the spectra of past frames wait in a delay line. The older
    frames' share is summed only once per frame. A call that finishes a frame transforms it; one that ends within it
    gets its exact output either the same way, from the frame as far as it is filled, or, where that costs less, from
    the older frames' share brought back to samples once a frame and the first partition summed with the frame's
    samples directly. Spectra are kept split, all real parts and then all imaginary parts,
    which makes their products cheaper than on pairs.

    The owner serialises all calls except setNoiseShaping(). A change of mapping, format or IR size replans, which
    allocates and clears the history. Nothing else allocates.
*/
template <typename T>
class ConvolutionKernel
{
public:
    /** How its frames are fed. Either way the partition is the block size set, as its owner's plan decides. */
    enum class Pace
    {
        perCall, ///< Through process(), in calls of any length.
        inSteps  ///< A whole frame at a time, in steps that its owner spreads.
    };

    explicit ConvolutionKernel (Pace rule = Pace::perCall) : pace (rule) {}

    /** A parallel mapping applies until another is set. */
    void setChannelMapping (FIRChannelMapping::Ptr newMapping);
    const FIRChannelMapping::Ptr& getChannelMapping() const noexcept { return mapping; }

    void setFormat (int inputChannelCount, int newBlockSize);

    /** Always replans. */
    void setIR (AudioBufferView<const T> samples);

    /** The IR starts silent and the history is cleared; only a new shape replans. -1 keeps a dimension. */
    void setIRSize (int channels, int length);

    /** Replaces some IR channels and keeps the history. Rows that do not fit are ignored. */
    void setIRRows (int firstRow, AudioBufferView<const T> samples) noexcept;

    /** A disabled output is silent and costs nothing. Enabling it rebuilds its state from the delay line, so that it
        goes on as if it had never been off, with the IR it has now. The frames it rebuilds lack the noise. A kernel
        that runs in steps must have none left when an output is enabled, and is rebuilt with rebuildLate().
    */
    void setOutputEnabled (int output, bool enabled) noexcept;
    bool isOutputEnabled (int output) const noexcept
    {
        return output >= 0 && output < outputChannels() && isEnabled (output);
    }

    /** On at first. Any thread. */
    void setNoiseShaping (bool on) noexcept { noise.setOn (on); }

    /** Whether its spectra are still in the nearest caches from one frame to the next, as its owner judges from what
        else runs beside it; near at first. The multiply-adds take the build that is quickest there, with the same
        values either way.
    */
    void setSpectraReach (CacheReach reach) noexcept { spectraReach = reach; }

    /** True once there are a mapping, a format and at least one IR channel. */
    bool isReady() const noexcept { return planned; }
    bool isIREmpty() const noexcept { return ir.isEmpty(); }
    int irChannels() const noexcept { return ir.rows(); }
    int irLength() const noexcept { return ir.length(); }

    /** The partition length once ready: a power of two, at least 64. */
    int blockSize() const noexcept { return planned ? frameLength : requestedBlockSize; }
    int inputChannels() const noexcept { return inputCount; }
    int outputChannels() const noexcept { return planned ? static_cast<int> (routes.size()) : 0; }

    /** `out` may be `in`; its rows beyond outputChannels() are zeroed. An input with another number of rows feeds its
        first to every channel. Without an IR the input passes through.
    */
    void process (AudioBufferView<T> out, AudioBufferView<const T> in) noexcept { process (out, in, nullptr); }

    /** As process(), taking the input's transforms from `shared` where they are there already, and leaving them there
        for others; while in step with those others, the older spectra are read there too. The kernel keeps its own
        copies all the same, so a call without `shared`, or one out of step, hears the same. Lengths that `shared` has
        no room for are ignored.

        The first `unheardFor` samples of the output from this call's first one on are not heard, as before a fade in:
        a frame whose output and the overlap it leaves fall within them costs only the transform of its input once it
        is whole, and plays silence. From the first sample heard on, the output is exactly what it would have been.
        Every call says it anew, counted from its own first sample; a later call may name a later end, as a wait that
        grows does, but not an earlier one.
    */
    void process (AudioBufferView<T> out, AudioBufferView<const T> in, SharedFrameTransforms<T>* shared,
                  int unheardFor = 0) noexcept;

    /** The forward and inverse transforms of input and output made since construction, counted the same on any
        machine; those taken from shared ones do not count.
    */
    long long transformsMade() const noexcept { return transforms; }

    /** The bins of the products of an input's spectrum and a partition summed since construction, over all outputs:
        the measure of the multiply-adds, counted the same on any machine.
    */
    long long binsSummed() const noexcept { return summed; }

    /** For an owner whose IR starts two frames late, so that a frame's result is due one frame after its input is
        complete: the work of a whole frame is cut into steps, which the owner spreads over the next frame's time.
        The result is the same however the steps are spread. Use either process() or these, never both.
    */
    int stepsPerFrame() const noexcept { return planned ? steps.count() : 0; }

    /** What each of those steps does. */
    const FrameSteps& frameSteps() const noexcept { return steps; }

    /** What a frame in steps is wanted for. The steps of the work that is not wanted are passed over at no cost, and
        the noise goes on as if they were taken.
    */
    enum class FrameWork
    {
        all,
        olderSums,     ///< Not its result, which is never played, but the next frame's sums of the older partitions.
        transformOnly, ///< Only its input's transform, which later frames read.
    };

    /** Starts the steps of a whole frame. The steps of the frame before must all have been taken. */
    void beginSteps (AudioBufferView<const T> frame) noexcept;

    /** The frame to fill for beginFilledSteps(), a frame long. What it holds at first is undefined. */
    AudioBufferView<T> frameToFill() noexcept { return nextFrame.view().slice (0, frameLength); }

    /** As beginSteps(), with the frame filled in frameToFill(), which is then free for the next one. A frame that is
        not wanted for `all` leaves `result` as it was and keeps no overlap, so the result of the frame after it is not
        right either.
    */
    void beginFilledSteps (FrameWork work = FrameWork::all) noexcept;

    /** Whether step `step` of the frame begun last does any work. */
    bool stepWorks (int step) const noexcept;

    /** Takes the steps that are left up to `step`. The frame's result goes into `result`, a frame long per output. The
        input's transform is taken from `shared` if it is there, and left there for others.
    */
    void takeSteps (int step, AudioBufferView<T> result, SharedFrameTransforms<T>* shared = nullptr) noexcept;
    bool hasStepsLeft() const noexcept { return nextStep < stepsPerFrame(); }

    /** After enabling an output of a kernel in steps, with no steps left: rebuilds the result being played and the
        one just finished, as if the output had always been on.
    */
    void rebuildLate (int output, AudioBufferView<T> playing, AudioBufferView<T> result) noexcept;

    /** Forgets the input so far, in time that does not grow with the IR. */
    void reset() noexcept;

private:
    using Spectra = ABuffer<T>; // Rows of numBins() real parts and then as many imaginary parts.

    struct Route
    {
        int input = 0, irChannel = 0;
        bool enabled = true;
    };

    static constexpr int minFrameLength = 64;

    // The direct sums make this many samples at a time.
    static constexpr int directTile = 16;

    // What a point of the frame's transforms costs, against a direct multiply-add, in the choice between the two.
    static constexpr int directSumsPerTransformPoint = 4;

    // The sums ahead are cut at whole vectors of the noise.
    static constexpr int binsPerVector = 8;

    static constexpr int allOutputs = -1;

    // A rebuild looks up to three frames further back than processing does.
    static constexpr int spareSpectra = 3;

    void plan();
    void planRoutes();
    void planBuffers();
    void transformIR (int firstRow, int rowCount) noexcept;

    using LaneReach = typename SharedFrameTransforms<T>::Reach;
    using Kind = FrameSteps::Kind;
    using Bins = FrameSteps::Bins;

    void analyse (AudioBufferView<const T> in) noexcept;

    /** Whether the next `count` samples, which do not finish the frame, cost less with the first partition summed
        sample by sample than with the frame's transforms.
    */
    bool sumsNewestDirectly (int count) const noexcept;

    /** Plays `in` with the first partition summed directly, and the older frames' share in time. */
    void playNewestDirectly (AudioBufferView<T> out, AudioBufferView<const T> in) noexcept;

    /** Brings the older frames' share back to samples, with the noise that the first partition would add. */
    void synthesiseOlder() noexcept;
    void transformInputs (int filled) noexcept;
    void keepUnheard (AudioBufferView<const T> in, int unheardAfter) noexcept;
    /** From `samples`, which are the frame's and zero beyond `filled`, or null for the frame itself. */
    void transformFrame (int row, int filled, const T* samples = nullptr) noexcept;

    /** Copies `in` into the frame from `fill` on, with zeros after it. */
    void writeFrame (AudioBufferView<const T> in) noexcept;

    /** Where the older spectra of an input row are read in its lane, during a call that shares them. */
    LaneReach laneReach (int row) const noexcept;
    void synthesise (AudioBufferView<T> out) noexcept;
    void finishFrame() noexcept;
    void sumAheadSoFar() noexcept;
    void sumAheadUpTo (int bins) noexcept;

    /** Ends the next frame's older sums and turns the delay line. */
    void finishOlderSums() noexcept;

    /** The older partitions after the first, which a frame sums ahead for the next. */
    int laterAheadPartitions() const noexcept { return std::max (partitionCount() - 2, 0); }
    void advanceRing() noexcept;
    void sumOlderPartitions() noexcept;
    void sumCurrentPartition (bool olderSumsNeededAgain) noexcept;
    void takeStep (int index, AudioBufferView<T> result) noexcept;
    bool works (FrameSteps::Step step) const noexcept;
    void forwardStep (FrameSteps::Step step) noexcept;
    void newestStep (int share) noexcept;
    void inverseStep (FrameSteps::Step step, AudioBufferView<T> result) noexcept;
    void synthesiseOutput (int output, AudioBufferView<T> result) noexcept;

    /** Whether accumulate() adds to what the sums hold, or replaces it, as adding to cleared bins would. */
    enum class Into
    {
        adding,
        replacing
    };

    /** Adds the partitions first ... first + count - 1, with the input of `framesBack` frames before, to the rows of
        `sum` over `bins`: of all outputs, or of `onlyOutput` alone. With `withNoise` the noise that those partitions
        would add comes with them, once, and is not moved on, together with that of `noiseOfMore` partitions summed
        apart. Returns how many partitions were heard.
    */
    int accumulate (Spectra& sum, int first, int count, int framesBack, int onlyOutput, Bins bins, bool withNoise,
                    int noiseOfMore = 0, Into into = Into::adding) noexcept;

    /** As accumulate() for all outputs and bins, with the noise if it is on, which then moves on. */
    void accumulateAll (Spectra& sum, int first, int count) noexcept;

    /** Of the partitions first ... first + count - 1, with the input of `framesBack` frames before, those whose input
        was heard since the last reset.
    */
    int partitionsHeard (int first, int count, int framesBack) const noexcept;

    /** Moves the noise on as accumulateAll() would, without summing. */
    void passOver (int first, int count) noexcept;

    int numBins() const noexcept { return fft.numBins(); }
    void clearBins (Spectra& spectra, Bins bins) noexcept;
    void clearBins (Spectra& spectra, int row, Bins bins) noexcept;

    /** Transforms a frame of twice the partition to a split spectrum, and back. */
    void forwardSplit (T* spectrum, AudioBufferView<const T> frame) noexcept;
    void inverseSplit (int output, const T* spectrum) noexcept;

    void takeOlderStep (int olderStep) noexcept;
    void passOverStep (FrameSteps::Step step) noexcept;

    void rebuild (int output) noexcept;
    void recomputeOlder (int output, int framesBack) noexcept;
    void recomputeFrame (int output, int framesBack) noexcept;
    void overlapAdd (int output, AudioBufferView<T> target) noexcept;
    void keepOverlap (int output) noexcept;

    int partitionCount() const noexcept { return static_cast<int> (irSpectra.size()); }
    bool isEnabled (int output) const noexcept { return routes[static_cast<std::size_t> (output)].enabled; }
    Spectra& inputSpectrum (int framesBack) noexcept;

    const Pace pace;
    int inputCount = -1, requestedBlockSize = -1;
    FIRChannelMapping::Ptr mapping = miniwl::makeRef<ParallelFIRChannelMapping>();
    ABuffer<T> ir;

    bool planned = false;
    int frameLength = 0;
    std::vector<Route> routes;
    FFTKernel<T> fft;
    RealFFTInPasses<T> inPasses; // For the input and the output of a kernel in steps, whose transforms are cut.
    std::vector<Spectra> irSpectra;

    std::vector<Spectra> inputSpectra;
    int ringIndex = 0;            // The current frame's place in inputSpectra; older frames follow it.
    int fill = 0;                 // Samples of the current frame so far.
    int nextStep = 0;             // Of the frame that runs in steps.
    int heardFrames = 0;          // Whole frames in the delay line since the last reset.
    std::int64_t framesBegun = 0; // Counts the turns of the delay line, never reset.
    typename SharedFrameTransforms<T>::Seats lanes; // Entered during a call that shares them.
    ABuffer<T> inputFrame;                          // Two frames long; the second stays zero.
    bool restOfFrameClear = false;                  // Whether inputFrame is zero after `fill`, up to a frame.
    ABuffer<T> firstPartition; // Of each IR row, for the direct sums, with directTile - 1 zeros on either side.
    bool olderInTime = false;  // Whether ifftOut holds the current frame's older share, from synthesiseOlder().
    ABuffer<T> nextFrame;      // The same, for a kernel in steps.
    Spectra accOlder, accTotal;
    Spectra accAhead; // The next frame's older sums, over its first `aheadBins` bins so far.
    int aheadBins = 0;
    std::vector<const T*> termInputs, termIRs;
    ABuffer<T> ifftOut, overlap;

    FrameWork frameWork = FrameWork::all; // What the frame in steps is wanted for.
    CacheReach spectraReach = CacheReach::near;
    long long transforms = 0, summed = 0;

    FrameSteps steps;
    ConvolutionNoise<T> noise;
};
} // namespace dsp1d
