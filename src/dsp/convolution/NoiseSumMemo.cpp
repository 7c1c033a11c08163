#include "dsp/convolution/NoiseSumMemo.h"

#include "dsp/convolution/PartitionPlan.h"

#include <algorithm>

namespace dsp1d
{
template <typename T>
void NoiseSumMemo<T>::resize (std::span<const int> partitions)
{
    lengths.resize (partitions.size());

    for (std::size_t i = 0; i < partitions.size(); ++i)
        lengths[i].resize (partitions[i]);
}

template <typename T>
void NoiseSumMemo<T>::Length::resize (int partition)
{
    // Each frame has the sum of its newest partition and that of its older ones, in one call or in steps.
    const int framesPerCall = PartitionPlan::partitionsOf (longestCall, partition);
    constexpr int states = 2, framesToSpare = 2;

    bins = PartitionPlan::binsOf (partition);
    rows.assign (static_cast<std::size_t> (states * (2 * framesPerCall + framesToSpare)), {});
    seeds.assign (rows.size(), {});
    sums.resize (static_cast<int> (rows.size()), bins);
    newest = 0;
}

template <typename T>
int NoiseSumMemo<T>::Length::find (const State& state, int partitions) const noexcept
{
    // The newest first, as the kernels of a group ask for the same sums one after the other.
    const auto size = static_cast<int> (rows.size());

    for (int k = 0, at = newest; k < size; ++k, at = (at == 0 ? size : at) - 1)
    {
        const auto index = static_cast<std::size_t> (at);

        if (seeds[index] == state.seed && rows[index].partitions == partitions && rows[index].state == state)
            return at;
    }

    return -1;
}

template <typename T>
const T* NoiseSumMemo<T>::sumAhead (const RandFFTNoiseShaping<T>& noise, int first, int count, int partitions) noexcept
{
    const auto state = noise.state();
    const auto length = std::ranges::find (lengths, state.bins, &Length::bins);

    if (length == lengths.end() || length->rows.empty() || first < 0 || count <= 0 || first + count > length->bins)
        return nullptr;

    auto& kept = *length;
    int at = kept.find (state, partitions);

    if (at < 0)
    {
        kept.newest = at = (kept.newest + 1) % static_cast<int> (kept.rows.size());
        kept.rows[static_cast<std::size_t> (at)] = { state, partitions, first, first };
        kept.seeds[static_cast<std::size_t> (at)] = state.seed;
    }

    auto& row = kept.rows[static_cast<std::size_t> (at)];
    T* const made = kept.sums[at] + first;

    if (first >= row.from && first + count <= row.to)
        return made;

    // A bin's sum depends on none of the others, so the bins made in different stretches join up. Bins apart from
    // those made so far are kept only until the next stretch that is apart.
    noise.sumAhead (made, first, count, partitions);
    const bool joins = first <= row.to && first + count >= row.from;
    row.from = joins ? std::min (row.from, first) : first;
    row.to = joins ? std::max (row.to, first + count) : first + count;
    return made;
}

template class NoiseSumMemo<float>;
template class NoiseSumMemo<double>;
} // namespace dsp1d
