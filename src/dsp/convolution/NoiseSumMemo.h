#pragma once

#include "dsp/buffers/ABuffer.h"
#include "dsp/convolution/FFTNoiseShaping.h"

#include <span>
#include <vector>

namespace dsp1d
{
/** The noise sums that the convolution kernels playing side by side on one thread have made lately, for the others to
    take, kept apart for each partition length.

    Kernels with the same partitions that began to play in the same block and have heard the same calls since, as the
    slots of a group do after a reset or after new responses that all take over in one block, stay in the same noise
    state frame after frame, and each would make the same sums again. Kernels that took over in different blocks go on
    in states of their own, and find little here. A sum is looked up by all it depends on: the noise's state, which
    holds the partition length, the number of partitions and the bin. So what is found is, bit for bit, what the
    kernel would have made itself. One thread at a time; only resize() allocates.
*/
template <typename T>
class NoiseSumMemo
{
public:
    /** The longest call whose sums are all kept, for every kernel of a group in turn. */
    static constexpr int longestCall = 1024;

    /** For kernels with frames of each of `partitions` samples, room for what they sum over a call of up to
        longestCall samples, in two noise states, as during a fade from one engine to another, with room to spare for
        kernels whose steps run ahead of or behind each other's. Kernels of other lengths find nothing here.
    */
    void resize (std::span<const int> partitions);

    /** What noise.sumAhead (sums, first, count, partitions) writes, made only if it is not here already. Valid until
        the next call; null if it does not fit.
    */
    const T* sumAhead (const RandFFTNoiseShaping<T>& noise, int first, int count, int partitions) noexcept;

private:
    using State = typename RandFFTNoiseShaping<T>::State;

    /** The sums of one state over some number of partitions, each bin's in its place, as far as they are made. */
    struct Row
    {
        State state {};
        int partitions = -1;
        int from = 0, to = 0;
    };

    /** The sums kept for one partition length. */
    struct Length
    {
        int bins = 0;
        ABuffer<T> sums; // A row of bins for each of `rows`.
        std::vector<Row> rows;
        std::vector<typename RandFFTNoiseShaping<T>::Seed> seeds; // Of the rows, which tell most apart in a short scan.
        int newest = 0; // The rows are taken in turn, and the oldest one is taken again.

        void resize (int partition);
        int find (const State& state, int partitions) const noexcept;
    };

    std::vector<Length> lengths;
};
} // namespace dsp1d
