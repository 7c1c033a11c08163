#pragma once

namespace dsp1d
{
/**
    A number of about 32 digits, as the unevaluated sum of two doubles. `Lane` is double or a vector of doubles.
    The error terms rely on every operation being rounded by itself, so never compile this with contraction or fast
    maths.
*/
template <typename Lane>
struct DoubleDouble
{
    Lane hi {}, lo {};

    /** Knuth's two-sum. */
    friend DoubleDouble operator+ (DoubleDouble a, DoubleDouble b) noexcept
    {
        const Lane sum = a.hi + b.hi, v = sum - a.hi;
        return renormalised (sum, ((a.hi - (sum - v)) + (b.hi - v)) + (a.lo + b.lo));
    }

    friend DoubleDouble operator- (DoubleDouble a, DoubleDouble b) noexcept
    {
        return a + DoubleDouble { -b.hi, -b.lo };
    }

    /** Dekker's product. */
    friend DoubleDouble operator* (double factor, DoubleDouble a) noexcept
    {
        const Lane aHigh = upperHalf (a.hi), aLow = a.hi - aHigh, product = a.hi * factor;
        const double fHigh = upperHalf (factor), fLow = factor - fHigh;
        const Lane error = (((aHigh * fHigh - product) + aHigh * fLow) + aLow * fHigh) + aLow * fLow;
        return renormalised (product, error + a.lo * factor);
    }

private:
    /** The leading 26 bits. */
    template <typename T>
    static T upperHalf (T x) noexcept
    {
        const T scaled = (0x1p27 + 1.0) * x;
        return scaled - (scaled - x);
    }

    static DoubleDouble renormalised (Lane sum, Lane error) noexcept
    {
        const Lane high = sum + error;
        return { high, error - (high - sum) };
    }
};
} // namespace dsp1d
