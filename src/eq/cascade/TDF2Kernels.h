#pragma once

#include "dsp/math/ChannelPair.h"
#include "dsp/math/MyComplex.h"
#include "eq/cascade/DoubleDouble.h"
#include "eq/cascade/TDF2Coefficients.h"

#include <type_traits>

// One section over one block, in place: written once for plain and double-double arithmetic, one channel or two.
namespace dsp1d
{
/** The memory of one section. `Lane` is double or `ChannelPair`. */
template <typename Lane, bool doubleDouble>
struct TDF2SectionState
{
    using Number = std::conditional_t<doubleDouble, DoubleDouble<Lane>, Lane>;

    /** The two state variables of the transposed form, or the last two inner values of the direct form. */
    Number s1 {}, s2 {};

    /** Keeps the transposed form's states from decaying into denormals. Its sign alternates from sample to sample. */
    double offset = 1e-18;
};

/** The three ways in which samples can lie in memory. */
struct RowSamples
{
    double* row;

    double load (int i) const noexcept { return row[i]; }
    void store (int i, double y) const noexcept { row[i] = y; }
};

struct RowPairSamples
{
    double *left, *right;

    ChannelPair load (int i) const noexcept { return ChannelPair { left[i], right[i] }; }

    void store (int i, ChannelPair y) const noexcept
    {
        left[i] = y[0];
        right[i] = y[1];
    }
};

struct InterleavedSamples
{
    MyComplex<double>* pairs;

    ChannelPair load (int i) const noexcept { return ChannelPair { pairs[i].re, pairs[i].im }; }
    void store (int i, ChannelPair y) const noexcept { pairs[i] = { y[0], y[1] }; }
};

namespace details
{
// The states and coefficients are copied into locals, which the stores to the samples cannot alias.
template <typename Lane, bool doubleDouble, typename Samples>
void runTransposedForm (TDF2SectionState<Lane, doubleDouble>& state, Samples samples, int count, TDF2Realisation r,
                        double a1, double a2) noexcept
{
    using Number = typename TDF2SectionState<Lane, doubleDouble>::Number;
    Number s1 = state.s1, s2 = state.s2;
    Lane offset = Lane {} + r.gainFactor * state.offset;
    Number injected { offset };

    for (int i = 0; i < count; ++i)
    {
        const Number x { samples.load (i) };
        const Number w = (r.r0 * x + injected) + s1;
        const Number y = r.feedThrough * x + r.scale * w;
        s1 = (r.r1 * x + s2) - a1 * w;
        s2 = r.r2 * x - a2 * w;
        offset = -offset;

        if constexpr (doubleDouble)
        {
            // What rounding the output loses goes into the next sample.
            samples.store (i, y.hi);
            injected = { offset, y.lo };
        }
        else
        {
            samples.store (i, y);
            injected = offset;
        }
    }

    state.s1 = s1;
    state.s2 = s2;
}

template <typename Lane, bool doubleDouble, typename Samples>
void runDirectForm (TDF2SectionState<Lane, doubleDouble>& state, Samples samples, int count, TDF2Realisation r,
                    double a1, double a2) noexcept
{
    using Number = typename TDF2SectionState<Lane, doubleDouble>::Number;
    Number s1 = state.s1, s2 = state.s2;
    const Number offset = r.gainFactor * Number { Lane {} + r.directOffset };

    for (int i = 0; i < count; ++i)
    {
        const Number x { samples.load (i) };
        const Number w = ((x + offset) - a1 * s1) - a2 * s2;
        const Number y = r.scale * ((r.r0 * w + r.r1 * s1) + r.r2 * s2) + r.feedThrough * x;
        s2 = s1;
        s1 = w;

        if constexpr (doubleDouble)
            samples.store (i, y.hi);
        else
            samples.store (i, y);
    }

    state.s1 = s1;
    state.s2 = s2;
}
} // namespace details

/** Filters `count` samples. An identity section touches neither them nor its state. */
template <typename Lane, bool doubleDouble, typename Samples>
void runSection (TDF2SectionState<Lane, doubleDouble>& state, Samples samples, int count,
                 TDF2SectionCoefficients& section) noexcept
{
    if (section.isIdentity())
        return;

    if (const auto& realisation = section.realisation(); realisation.transposed)
        details::runTransposedForm (state, samples, count, realisation, section.a1, section.a2);
    else
        details::runDirectForm (state, samples, count, realisation, section.a1, section.a2);

    if (count % 2 != 0)
        state.offset = -state.offset;
}
} // namespace dsp1d
