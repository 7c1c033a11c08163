#include "eq/design/SectionAnalysis.h"

#include "eq/design/DesignMaths.h"
#include "eq/design/SmallSolvers.h"

namespace dsp1d::FilterDesign
{
FrequencyList criticalFrequencies (const FilterSection& section)
{
    // With w = f², |H|² = (p0·w² + p1·w + p2) / (w² + q1·w + q2), whose derivative has a quadratic numerator.
    const auto& [b, a] = section;
    const double p0 = squared (b[0]), p1 = squared (b[1]) - 2.0 * b[0] * b[2], p2 = squared (b[2]);
    const double q1 = squared (a[1]) - 2.0 * a[2], q2 = squared (a[2]);
    const auto roots = quadraticRoots (p0 * q1 - p1, 2.0 * (p0 * q2 - p2), p1 * q2 - p2 * q1);

    FrequencyList list;

    for (const auto w : roots)
    {
        if (const auto f = std::sqrt (w); std::abs (f.imag()) < 1e-7 && f.real() > 0.0)
            list.add (f.real());

        if (roots[0] == roots[1])
            break;
    }

    return list;
}

SectionAnalysis::SectionAnalysis (const FilterSection& analogSection, double sampleRate)
    : analog (analogSection), rate (sampleRate), nyquist (sampleRate / 2.0)
{
    if (analog.length() < 3)
        return;

    // Rounding can give a section that is maximally flat at DC a false extremum there, which would mislead the designs.
    const double dc = level (0.0);

    for (const double frequency : criticalFrequencies (analog))
        if (frequency < nyquist && std::abs (level (frequency) - dc) > 1e-12 * dc)
            extrema.add (frequency);
}

double SectionAnalysis::warpedSquare (double frequency) const noexcept
{
    return squared (2.0 * rate * std::tan (pi * frequency / rate));
}

double SectionAnalysis::errorAt (const FilterSection& digital, double frequency, double floor) const noexcept
{
    const double got = std::abs (digital.responseAtNormalised (frequency / rate));
    return std::abs (levelDb (std::max (got, floor)) - levelDb (std::max (level (frequency), floor)));
}

double SectionAnalysis::skirtError (const FilterSection& digital) const
{
    if (extrema.isEmpty())
        return 0.0;

    const double peak = level (listMin (extrema));
    double error = errorAt (digital, nyquist);

    for (const double db : { 0.0, -1.5, -6.0, -12.0, -24.0, -40.0 })
        error += errorAt (digital, crossing (peak * gainOfDb (db)));

    return error;
}

double SectionAnalysis::extremaError (const FilterSection& digital) const
{
    if (extrema.isEmpty())
        return 0.0;

    const double peak = level (listMin (extrema)), atPeak = crossing (peak);
    const double top = level (nyquist) != 0.0 ? level (nyquist) : gainOfDb (-90.0);

    // Missing a null counts. Its depth does not: that is nothing but rounding, and would drown the other probes.
    double error = extrema.size() == 2 ? errorAt (digital, listMax (extrema), nullLevel) : 0.0;

    for (const double frequency : { atPeak, crossing (std::sqrt (top * peak)), std::sqrt (nyquist * atPeak), nyquist })
        error += errorAt (digital, frequency, nullLevel);

    return error;
}
} // namespace dsp1d::FilterDesign
