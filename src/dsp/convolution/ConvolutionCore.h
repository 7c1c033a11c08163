#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/ConvolutionNoise.h"
#include "dsp/convolution/FIRChannelMapping.h"
#include "dsp/convolution/FrameSeats.h"
#include "dsp/convolution/FrameSteps.h"
#include "dsp/convolution/PartitionPlan.h"
#include "dsp/fft/FFTKernel.h"
#include "dsp/fft/RealFFTInPasses.h"
#include "dsp/math/VectorKernels.h"

#include <cstdint>
#include <vector>

namespace dsp1d
{
/** What every uniformly partitioned convolution of one partition shares, in float or double: the IR's partitions
    and their spectra, the frequency-domain delay line of the input's spectra, the multiply-adds of the two, the
    transforms both ways and the overlap-add. A frame of input is a partition long and is transformed zero-padded to
    twice that; the product of its spectrum with partition p, summed over p with the spectra p frames older, is the
    spectrum of the output frame, whose second half overlaps the next one's first.

    Spectra are kept split, all real parts and then all imaginary parts, which makes their products cheaper than on
    pairs. The two kernels built on it feed its frames differently: HeadKernel in calls of any length, StageKernel a
    whole frame at a time in steps.

    The owner serialises all calls except setNoiseShaping(). A change of mapping, format or IR size replans, which
    allocates and clears the history. Nothing else allocates.
*/
template <typename T>
class ConvolutionCore
{
public:
    ConvolutionCore (const ConvolutionCore&) = delete;
    ConvolutionCore& operator= (const ConvolutionCore&) = delete;

    /** A parallel mapping applies until another is set. */
    void setChannelMapping (FIRChannelMapping::Ptr newMapping);
    const FIRChannelMapping::Ptr& getChannelMapping() const noexcept { return mapping; }

    /** The partition is `newBlockSize` rounded up to a power of two, at least PartitionPlan::shortestHead. */
    void setFormat (int inputChannelCount, int newBlockSize);

    /** Always replans. */
    void setIR (AudioBufferView<const T> samples);

    /** The IR starts silent and the history is cleared; only a new shape replans. -1 keeps a dimension. */
    void setIRSize (int channels, int length);

    /** Replaces some IR channels and keeps the history. Rows that do not fit are ignored. */
    void setIRRows (int firstRow, AudioBufferView<const T> samples) noexcept;

    /** A disabled output is silent and costs nothing. How one that is enabled again is rebuilt is the kernel's to
        say.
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

    /** The forward and inverse transforms of input and output made since construction, counted the same on any
        machine; those taken from shared ones do not count.
    */
    long long transformsMade() const noexcept { return transforms; }

    /** The bins of the products of an input's spectrum and a partition summed since construction, over all outputs:
        the measure of the multiply-adds, counted the same on any machine.
    */
    long long binsSummed() const noexcept { return summed; }

    /** Forgets the input so far, in time that does not grow with the IR. */
    void reset() noexcept;

protected:
    ConvolutionCore() = default;
    ~ConvolutionCore() = default;

    using Spectra = ABuffer<T>; // Rows of numBins() real parts and then as many imaginary parts.
    using LaneReach = dsp1d::LaneReach<T>;
    using Bins = FrameSteps::Bins;

    static constexpr int allOutputs = -1;

    /** Whether accumulate() adds to what the sums hold, or replaces it, as adding to cleared bins would. */
    enum class Into
    {
        adding,
        replacing
    };

    // What each kernel adds to the core's planning, IR changes and resets. None of them runs on a hot path.
    /** How the frame's transforms are cut, for a partition of frameLength. */
    virtual PartitionPlan::Steps stepLayout() const noexcept = 0;
    /** Sizes what the kernel keeps beside the core, once the core's buffers are sized. */
    virtual void planOwn (int partitions) = 0;
    /** IR rows firstRow ... firstRow + rowCount - 1 are new, and their spectra made. */
    virtual void irRowsTransformed (int firstRow, int rowCount) noexcept = 0;
    /** The IR is cleared in its shape. */
    virtual void irCleared() noexcept = 0;
    /** The IR rows set since the last frame began are to be heard from the right frame on; see setIRRows(). */
    virtual void irRowsReplaced() noexcept = 0;
    /** An output has been enabled again, with an IR. */
    virtual void outputEnabledAgain (int output) noexcept = 0;
    virtual void resetOwn() noexcept = 0;

    /** Transforms row `row` of the current frame, from `samples`, which are the frame's and zero beyond `filled`, or
        null for the frame itself, into the newest spectrum of the delay line; from a lane that holds it, if the call
        shares them.
    */
    void transformFrame (int row, int filled, const T* samples = nullptr) noexcept;

    /** Adds the newest partition to the older ones' sums, which are made anew before they are read again unless
        `olderSumsNeededAgain`.
    */
    void sumCurrentPartition (bool olderSumsNeededAgain) noexcept;

    /** Turns the delay line: the newest spectrum becomes one frame older. */
    void advanceRing() noexcept;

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

    /** Transforms a frame of twice the partition back from a split spectrum, in passes where they are cut. */
    void inverseSplit (int output, const T* spectrum) noexcept;

    /** Adds the output's inverse transform and the overlap of the frame before to `target`, and keeps the new
        overlap.
    */
    void overlapAdd (int output, AudioBufferView<T> target) noexcept;
    void keepOverlap (int output) noexcept;

    /** The older partitions' sum, and the whole frame's inverse transform, of one output as `framesBack` frames ago,
        without the noise: for an output enabled again.
    */
    void recomputeOlder (int output, int framesBack) noexcept;
    void recomputeFrame (int output, int framesBack) noexcept;

    int partitionCount() const noexcept { return static_cast<int> (irSpectra.size()); }
    bool isEnabled (int output) const noexcept { return routes[static_cast<std::size_t> (output)].enabled; }
    Spectra& inputSpectrum (int framesBack) noexcept;

    struct Route
    {
        int input = 0, irChannel = 0;
        bool enabled = true;
    };

    int inputCount = -1, requestedBlockSize = -1;
    FIRChannelMapping::Ptr mapping = miniwl::makeRef<ParallelFIRChannelMapping>();
    ABuffer<T> ir;

    bool planned = false;
    int frameLength = 0;
    std::vector<Route> routes;
    RealFFTInPasses<T> inPasses; // Where the transforms are cut into passes.
    int passes = 1;
    std::int64_t framesBegun = 0; // Counts the turns of the delay line, never reset.
    FrameSeats<T> lanes;          // Entered during a call that shares them.
    ABuffer<T> inputFrame;        // Two frames long; the second stays zero.
    Spectra accOlder, accTotal;
    ABuffer<T> ifftOut, overlap;

    CacheReach spectraReach = CacheReach::near;
    long long transforms = 0, summed = 0;
    ConvolutionNoise<T> noise;

private:
    void plan();
    void planRoutes();
    void planBuffers();
    void transformIR (int firstRow, int rowCount) noexcept;

    /** Transforms a frame of twice the partition to a split spectrum. */
    void forwardSplit (T* spectrum, AudioBufferView<const T> frame) noexcept;

    /** Where the older spectra of an input row are read in its lane, during a call that shares them. */
    LaneReach laneReach (int row) const noexcept;

    FFTKernel<T> fft;
    std::vector<Spectra> irSpectra;
    std::vector<Spectra> inputSpectra;
    int ringIndex = 0;   // The current frame's place in inputSpectra; older frames follow it.
    int heardFrames = 0; // Whole frames in the delay line since the last reset.
    std::vector<const T*> termInputs, termIRs;
};
} // namespace dsp1d
