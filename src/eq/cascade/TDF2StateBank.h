#pragma once

#include "dsp/buffers/AudioBufferView.h"
#include "eq/cascade/TDF2Kernels.h"

#include <vector>

namespace dsp1d
{
/** The memory of one cascade for every channel. Channels run in pairs, and an odd one by itself. */
template <bool doubleDouble>
class TDF2StateBank
{
public:
    /** Allocates, and clears all states. */
    void setChannels (int channels)
    {
        pairs.assign (std::size_t (channels / 2), {});
        singles.assign (std::size_t (channels % 2), {});
    }

    int channelCount() const noexcept { return int (2 * pairs.size() + singles.size()); }

    void clear() noexcept
    {
        std::ranges::fill (pairs, Block<ChannelPair> {});
        std::ranges::fill (singles, Block<double> {});
    }

    /** One channel to a row. Rows for which the bank has no states stay as they are. */
    void process (AudioBufferView<double> view, TDF2CoefficientSet& set) noexcept
    {
        int row = 0;

        for (auto block = pairs.begin(); block != pairs.end() && row + 1 < view.rows; ++block, row += 2)
            runCascade (*block, RowPairSamples { view[row], view[row + 1] }, view.length, set);

        if (!singles.empty() && row < view.rows)
            runCascade (singles.front(), RowSamples { view[row] }, view.length, set);
    }

    /** One interleaved channel pair to a row. */
    void process (AudioBufferView<MyComplex<double>> view, TDF2CoefficientSet& set) noexcept
    {
        for (int row = 0; row < std::min (view.rows, int (pairs.size())); ++row)
            runCascade (pairs[std::size_t (row)], InterleavedSamples { view[row] }, view.length, set);
    }

private:
    template <typename Lane>
    using Block = std::array<TDF2SectionState<Lane, doubleDouble>, SectionCascade::capacity>;

    template <typename States, typename Samples>
    static void runCascade (States& states, Samples samples, int count, TDF2CoefficientSet& set) noexcept
    {
        for (int k = 0; k < set.sections.size(); ++k)
            runSection (states[std::size_t (k)], samples, count, set.sections[k]);
    }

    std::vector<Block<ChannelPair>> pairs;
    std::vector<Block<double>> singles;
};
} // namespace dsp1d
