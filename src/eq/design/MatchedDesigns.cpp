/*
 * Designs digital sections whose magnitude follows that of an analog section. Each design reads
 * the analog curve at a few landmarks, solves for a prototype whose squared magnitude meets them,
 * and hands it to the bilinear transform. Magnitudes do not fix the signs of the coefficients, so
 * the square roots settle on one choice. If a shape does not fit, `matchZeroDcPeak` falls back on
 * `matchPeak`, that on `matchGeneral`, and that on a constant gain for equal end levels.
 */
#include "eq/design/MatchedDesigns.h"

#include "eq/design/Bilinear.h"
#include "eq/design/DesignMaths.h"
#include "eq/design/SmallSolvers.h"

// Throughout, w is a squared prototype frequency, in which a squared magnitude is a quotient of quadratics.
namespace dsp1d::FilterDesign
{
namespace
{
constexpr double sameLevel = 1e-10;

/** A level that the prototype has to meet at w. */
struct Landmark
{
    double w, level;

    double power() const noexcept { return level * level; }
};

Landmark atFrequency (const SectionAnalysis& h, double frequency)
{
    return { h.warpedSquare (frequency), h.level (frequency) };
}
Landmark atLevel (const SectionAnalysis& h, double level)
{
    return { h.warpedSquare (h.crossing (level)), level };
}

double firstExtremum (const SectionAnalysis& h) noexcept
{
    // Without an extremum the answer is Nyquist, which `touchesNyquist` recognises, so `matchPeak`
    // and `matchZeroDcPeak` then fall back.
    return h.extrema.isEmpty() ? h.nyquist : listMin (h.extrema);
}

/** There the warped frequency grows without bound. */
bool touchesNyquist (const SectionAnalysis& h, double frequency) noexcept
{
    return std::abs (frequency - h.nyquist) < 0.001;
}

/** The coefficients of |P|² = (u0·w² + u1·w) / (w² + u2·w + u3) with a stationary `peak` and two more landmarks. */
std::array<double, 4> solveBandPass (Landmark peak, Landmark upper, Landmark lower) noexcept
{
    // Multiplying out the quotient makes it linear: u0·w² + u1·w - power·u2·w - power·u3 =
    // power·w², with the right-hand side as the last entry.
    const auto through = [] (Landmark p) -> Equation<4> {
        return { p.w * p.w, p.w, -p.power() * p.w, -p.power(), p.power() * p.w * p.w };
    };
    // The derivative of the same equation by w, with the power held constant because the curve is
    // flat at the peak.
    const Equation<4> stationary { 2.0 * peak.w, 1.0, -peak.power(), 0.0, 2.0 * peak.power() * peak.w };
    return solveLinear (through (peak), stationary, through (upper), through (lower));
}

/** A condition on |P|² = u0·w² / (w² + u1·w + u2). */
Equation<3> highPassThrough (Landmark p) noexcept
{
    return { p.w * p.w, -p.power() * p.w, -p.power(), p.power() * p.w * p.w };
}

/** The transform of the prototype with |P|² = (u0·w² + u1·w) / (w² + u2·w + u3). */
FilterSection zeroDcSection (const SectionAnalysis& h, double u0, double u1, double u2, double u3)
{
    // The denominator |s² + a1·s + a2|² is w² + (a1² - 2·a2)·w + a2², so a2² = u3 and a1² = u2 +
    // 2·a2. For u2 = 5 and u3 = 4 this gives a2 = 2 and a1 = 3.
    const double a2 = rootOfMagnitude (u3);
    return bilinearSection (
        { { rootOfMagnitude (u0), rootOfMagnitude (u1), 0.0 }, { 1.0, rootOfMagnitude (u2 + 2.0 * a2), a2 } }, h.rate);
}

/** The point between DC and the extremum that fixes a peak's width. */
Landmark peakSkirt (const SectionAnalysis& h, double dc, double peak)
{
    constexpr double deepDip = 0.001, skirtDb = -15.0;

    // A geometric blend needs two levels well above 0, so a zero at DC or a very deep dip takes
    // its skirt 15 dB below the other level.
    if (dc == 0.0)
        return atLevel (h, gainOfDb (skirtDb) * peak);

    if (peak <= deepDip)
        return atLevel (h, gainOfDb (skirtDb) * dc);

    const double level = blendGeometric (dc, peak, 2.0 / 3.0);
    const double frequency = h.crossing (level);
    return frequency > h.nyquist ? atFrequency (h, firstExtremum (h) / 2.0)
                                 : Landmark { h.warpedSquare (frequency), level };
}

/** Three landmarks on the way from the level at DC to the top. */
std::array<Landmark, 3> slopeLandmarks (const SectionAnalysis& h, double dc, double top, double probe)
{
    // The floor of -80 dB keeps the geometric steps away from 0 when one end is 0.
    const double high = std::max (dc, top), low = std::max (std::min (dc, top), gainOfDb (-80.0) * high);
    const auto outer = probe > 0.0 ? atFrequency (h, probe) : atLevel (h, blendGeometric (low, high, 2.0 / 3.0));

    const double start = std::max (dc, 0.001 * high);
    // Each square root halves the remaining distance in decibels: start 1 and an outer level of 16
    // give 4 for the middle and 2 for the inner landmark.
    const auto middle = atLevel (h, std::sqrt (start * outer.level));
    const double innerLevel = std::sqrt (middle.level * start);
    const double innerFrequency = h.crossing (innerLevel);
    const auto inner = innerFrequency >= h.nyquist ? atLevel (h, std::sqrt (outer.level * top))
                                                   : Landmark { h.warpedSquare (innerFrequency), innerLevel };

    return { inner, middle, outer };
}
} // namespace

FilterSection matchFirstOrder (const SectionAnalysis& h, double nyquistFactor)
{
    const auto& [b, a] = h.analog;
    const double dc = h.level (0.0), top = h.level (nyquistFactor * h.nyquist);
    // The power halfway between the ends on a decibel scale is dc·top; the floor keeps it above 0
    // when the level at DC is 0.
    const double halfwayPower = std::max (0.001 * top, dc) * top;
    const double divisor = squared (b[0]) - squared (a[0]) * halfwayPower;
    // A corner of 0 turns the prototype into top·s / s, a plain gain, for curves that are nearly
    // flat.
    double corner = 0.0;

    if (std::abs (divisor) > sameLevel && std::abs (dc - top) > sameLevel)
    {
        const double halfway = rootOfMagnitude ((halfwayPower * squared (a[1]) - squared (b[1])) / divisor);
        // Solves (top²·w + corner²·dc²) / (w + corner²) = halfwayPower. For dc = 1 and top = 4 the
        // halfway power is 4, and corner² = w·(4 - 16) / (1 - 4) = 4·w.
        corner = std::sqrt (h.warpedSquare (halfway) * (halfwayPower - top * top) / (dc * dc - halfwayPower));
    }

    return bilinearSection ({ { top, corner * dc }, { 1.0, corner } }, h.rate);
}

FilterSection matchGeneral (const SectionAnalysis& h, double nyquistFactor, double probe)
{
    const double dc = h.level (0.0), top = h.level (nyquistFactor * h.nyquist);

    if (std::abs (dc - top) < sameLevel)
        return FilterSection::constant (dc);

    // For P = (top·s² + b1·s + dc·a2) / (s² + a1·s + a2), each landmark gives
    // power·a1² - b1² = j + k·a2² + 2·(power - top·dc)·a2, and the three are solved by elimination.
    const auto [inner, middle, outer] = slopeLandmarks (h, dc, top, probe);
    const auto j = [top] (Landmark p) { return (top * top - p.power()) * p.w; };
    const auto k = [dc] (Landmark p) { return (dc * dc - p.power()) / p.w; };

    // Differences of two landmarks cancel b1². In what remains, a1² and -2·a2 share a factor, so
    // both go in one elimination and leave a2² alone.
    const double upperStep = middle.power() - inner.power(), lowerStep = inner.power() - outer.power();
    const double dj = j (middle) - j (inner), dk = k (middle) - k (inner);
    const double divisor = (k (inner) - k (outer)) * upperStep - dk * lowerStep;

    // With a2 = 0 a factor s cancels and the prototype is of first order.
    const double a2 =
        divisor == 0.0 ? 0.0 : rootOfMagnitude ((dj * lowerStep - (j (inner) - j (outer)) * upperStep) / divisor);
    const double a1 = rootOfMagnitude (2.0 * a2 + (dj + dk * a2 * a2) / upperStep);
    const double b1 = rootOfMagnitude (middle.power() * a1 * a1 - k (middle) * a2 * a2
                                       - 2.0 * (middle.power() - top * dc) * a2 - j (middle));
    return bilinearSection ({ { top, b1, dc * a2 }, { 1.0, a1, a2 } }, h.rate);
}

FilterSection matchPeak (const SectionAnalysis& h, double nyquistFactor)
{
    constexpr double noPeak = 1e-8;
    const auto peak = atFrequency (h, firstExtremum (h));
    const double dc = h.level (0.0);
    double top = h.level (nyquistFactor * h.nyquist);

    if (std::abs (dc - peak.level) <= noPeak || std::abs (top - peak.level) <= noPeak
        || touchesNyquist (h, firstExtremum (h)))
        return matchGeneral (h, nyquistFactor);

    if (dc == 0.0)
        top = h.level (h.nyquist);

    // Negative when the extremum lies between the two ends, which no such prototype can do.
    const double endRatio = (top * top - peak.power()) / (dc * dc - peak.power());

    // With dc = 1, a peak of 1.5 and top = 2 the ratio is 1.75 / -1.25 = -1.4. The negated test
    // also catches a NaN.
    if (!(endRatio >= 0.0))
        return matchGeneral (h, nyquistFactor);

    // For P = (top·s² + b1·s + dc·a2) / (s² + a1·s + a2), this is power·a1² - b1² at a landmark.
    const double a2 = std::sqrt (endRatio) * peak.w;
    // The choice of a2 makes this stationary at the peak: the slope (top² - power) - a2²·(dc² -
    // power) / w² is 0 for a2² = `endRatio`·w².
    const auto excess = [&] (Landmark p) {
        return 2.0 * a2 * (p.power() - top * dc) + (top * top - p.power()) * p.w
               + a2 * a2 * (dc * dc - p.power()) / p.w;
    };

    const auto skirt = peakSkirt (h, dc, peak.level);
    const double a1 = rootOfMagnitude ((excess (peak) - excess (skirt)) / (peak.power() - skirt.power()));
    const double b1 = rootOfMagnitude (peak.power() * a1 * a1 - excess (peak));
    return bilinearSection ({ { top, b1, dc * a2 }, { 1.0, a1, a2 } }, h.rate);
}

FilterSection matchPeakAndDip (const SectionAnalysis& h)
{
    const auto first = atFrequency (h, h.extrema[0]), second = atFrequency (h, h.extrema[1]);
    const double dc = h.level (0.0), t0 = dc * dc, t1 = first.power(), t2 = second.power(), w1 = first.w, w2 = second.w;

    // Needs two extrema. At each, b0² = power + a2²·(t0 - power) / w². Setting this equal for both
    // gives a2, and the first then gives b0; the top level is thus a result and not a sample of
    // the curve.
    const double a2 = w1 * w2 * rootOfMagnitude ((t1 - t2) / (w2 * w2 * (t1 - t0) + w1 * w1 * (t0 - t2)));
    const double b0 = rootOfMagnitude ((t0 - t1) * a2 * a2 + t1 * w1 * w1) / w1;

    // power·a1² - b1² at a landmark.
    const auto excess = [&] (Landmark p)
    { return (squared (dc * a2 - b0 * p.w) - p.power() * squared (a2 - p.w)) / p.w; };

    const double a1 = rootOfMagnitude ((excess (first) - excess (second)) / (t1 - t2));
    const double b1 = rootOfMagnitude (t1 * a1 * a1 - excess (first));
    return bilinearSection ({ { b0, b1, dc * a2 }, { 1.0, a1, a2 } }, h.rate);
}

FilterSection matchNotch (const SectionAnalysis& h)
{
    // a2 = zero / dc gives the prototype the level dc at DC, which therefore must not be 0.
    const double dc = h.level (0.0), zero = h.warpedSquare (firstExtremum (h)), a2 = zero / dc;
    const auto upper = atLevel (h, gainOfDb (-15.0) * dc), lower = atLevel (h, gainOfDb (-30.0) * dc);

    // For P = (s² + zero) / (a0·s² + a1·s + a2), this is a0²·w + a1² - 2·a0·a2 at a landmark: a line in w.
    const auto line = [&] (Landmark p) { return (squared (p.w - zero) / p.power() - a2 * a2) / p.w; };
    // The slope of the line is a0² and its value at w = 0 is a1² - 2·a0·a2, so two landmarks fix
    // both.
    const double gradient = (line (upper) - line (lower)) / (upper.w - lower.w);

    const double a0 = rootOfMagnitude (gradient);
    const double a1 = rootOfMagnitude (2.0 * a0 * a2 + line (upper) - gradient * upper.w);
    return bilinearSection ({ { 1.0, 0.0, zero }, { a0, a1, a2 } }, h.rate);
}

FilterSection matchZeroDcPeak (const SectionAnalysis& h, double nyquistFactor)
{
    const auto peak = atFrequency (h, firstExtremum (h));

    if (peak.level <= sameLevel)
        return FilterSection::constant (1.0);

    const auto [u0, u1, u2, u3] =
        solveBandPass (peak, atLevel (h, gainOfDb (-12.0) * peak.level), atLevel (h, gainOfDb (-24.0) * peak.level));
    // `zeroDcSection` takes roots of these four values, so a negative one has no real section. u3
    // is tested before its square root is taken.
    const bool isReal = u0 >= 0.0 && u1 >= 0.0 && u3 >= 0.0 && u2 + 2.0 * std::sqrt (u3) >= 0.0;
    const bool standsOut = std::abs (h.level (nyquistFactor * h.nyquist) - peak.level) >= 1e-4;

    if (!isReal || !standsOut || touchesNyquist (h, firstExtremum (h)))
        return matchPeak (h, nyquistFactor);

    return zeroDcSection (h, u0, u1, u2, u3);
}

FilterSection matchBandPassPeak (const SectionAnalysis& h)
{
    const auto peak = atFrequency (h, firstExtremum (h));
    // The landmarks hang from unity at most: a peak level of 4, about 12 dB, puts them some 36 and
    // 60 dB below the peak.
    const double reference = std::min (peak.level, 1.0);
    const auto [u0, u1, u2, u3] =
        solveBandPass (peak, atLevel (h, gainOfDb (-24.0) * reference), atLevel (h, gainOfDb (-48.0) * reference));
    return zeroDcSection (h, u0, u1, u2, u3);
}

FilterSection matchHighPassPeak (const SectionAnalysis& h)
{
    const auto peak = atFrequency (h, firstExtremum (h));
    const auto skirt = atLevel (h, gainOfDb (-6.0) * std::min (peak.level, 1.0));
    const Equation<3> stationary { 2.0 * peak.w, -peak.power(), 0.0, 2.0 * peak.power() * peak.w };

    const auto [u0, u1, u2] = solveLinear (highPassThrough (peak), stationary, highPassThrough (skirt));
    // With a double zero at DC the numerator has no linear term, so u1 and u2 here belong to the
    // denominator and move one place on.
    return zeroDcSection (h, u0, 0.0, u1, u2);
}

FilterSection matchHighPass (const SectionAnalysis& h)
{
    // At Nyquist, w is merely very large.
    const auto top = atFrequency (h, h.nyquist);
    // Without a peak, three levels fix the shape. A top level of 1 puts them at 0, -12 and -36 dB.
    const auto upper = atLevel (h, gainOfDb (-12.0) * top.level);
    const auto lower = atLevel (h, gainOfDb (-24.0) * std::min (upper.level, 1.0));

    const auto [u0, u1, u2] = solveLinear (highPassThrough (top), highPassThrough (upper), highPassThrough (lower));
    return zeroDcSection (h, u0, 0.0, u1, u2);
}
} // namespace dsp1d::FilterDesign
