#pragma once

#include "eq/design/SectionCascade.h"

#include <optional>

namespace dsp1d
{
/**
    How a section is run: as feedThrough + scale·(r0 + r1·z⁻¹ + r2·z⁻²) / (1 + a1·z⁻¹ + a2·z⁻²).
    Only what the section changes goes through the recursion, so its rounding noise shrinks with the change.
*/
struct TDF2Realisation
{
    /**
        In hertz, as if the sample rate were 44100: the first extremum, or else the middle of the slope, or else
        Nyquist.
    */
    double characteristicFrequency;

    /** 0 up to 450 Hz, 1 from 2400 Hz. */
    double blend;

    /** 0.25 to 8; sizes the offsets that keep the states from becoming denormal. */
    double gainFactor;

    /** Transposed direct form II from 2400 Hz, direct form II below. */
    bool transposed;

    double feedThrough, scale, r0, r1, r2;

    /** What the direct form adds to its input, before `gainFactor`. */
    double directOffset;
};

/** One digital section: (b0 + b1·z⁻¹ + b2·z⁻²) / (1 + a1·z⁻¹ + a2·z⁻²). Starts as the identity. */
class TDF2SectionCoefficients
{
public:
    TDF2SectionCoefficients() = default;
    explicit TDF2SectionCoefficients (const FilterSection& digital) noexcept;

    bool isIdentity() const noexcept { return *this == TDF2SectionCoefficients {}; }

    /** Worked out on first use, since most designs made while a knob turns are never heard. */
    const TDF2Realisation& realisation() noexcept;

    /** Compares the five coefficients. */
    bool operator== (const TDF2SectionCoefficients&) const noexcept;

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

private:
    std::optional<TDF2Realisation> analysis;
};

/** The sections of a digital cascade, ready to run. Replaced as a whole, never edited. */
struct TDF2CoefficientSet
{
    void assignFrom (const SectionCascade& digital) noexcept; // NOLINT(bugprone-exception-escape)

    bool operator== (const TDF2CoefficientSet&) const = default;

    FixedCapacityArray<TDF2SectionCoefficients, SectionCascade::capacity> sections;
};
} // namespace dsp1d
