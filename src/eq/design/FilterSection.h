#pragma once

#include "core/memory/FixedCapacityArray.h"

#include <array>
#include <complex>
#include <initializer_list>
#include <span>

namespace dsp1d
{
/** Throws `miniwl::Exception` "max capacity reached!" when `needed` exceeds `capacity`. */
void requireCapacity (int needed, int capacity);

/** A polynomial of at most three coefficients; growing beyond that throws. Unused slots read as 0. */
class SmallPoly
{
public:
    static constexpr int capacity = 3;

    SmallPoly() = default;
    SmallPoly (std::initializer_list<double> values) { append (values); }

    /** Empties the polynomial first, also when it then throws. */
    void assign (std::span<const double> values);

    /** Changes nothing when it throws. */
    void append (std::span<const double> values);

    void copyFrom (const SmallPoly& other) noexcept { *this = other; }
    void scale (double factor) noexcept;

    /** Drops the first or the last coefficient, if there is one. */
    void removeFirst() noexcept;
    void removeLast() noexcept;

    int count() const noexcept { return used; }
    std::span<const double> values() const noexcept { return { coefficients.data(), std::size_t (used) }; }
    double operator[] (int index) const noexcept { return coefficients[std::size_t (index)]; }
    double& operator[] (int index) noexcept { return coefficients[std::size_t (index)]; }

    bool operator== (const SmallPoly&) const = default;

private:
    int used = 0;
    std::array<double, capacity> coefficients {};
};

using FrequencyList = FixedCapacityArray<double, 2>;

/** The lowest and the highest frequency; 0 for an empty list. */
double listMin (const FrequencyList&) noexcept;
double listMax (const FrequencyList&) noexcept;

enum class FilterDomain
{
    analog,
    digital
};

/**
    A quotient of two polynomials with the same number of coefficients, in either domain:

    - analog: highest power of s first, with s = j·f and f in hertz (not radians per second).
      Normalised means that the first non-zero denominator coefficient is 1.
    - digital: (b0 + b1·z⁻¹ + b2·z⁻²) / (1 + a1·z⁻¹ + a2·z⁻²), frequencies in cycles per sample.

    A plain value without heap storage, usable on any thread.
*/
struct FilterSection
{
    SmallPoly numerator;
    SmallPoly denominator;

    static FilterSection fromPolys (const SmallPoly& num, const SmallPoly& den) noexcept { return { num, den }; }
    static FilterSection fromCoefficients (const double* num, int numCount, const double* den, int denCount);

    /** A digital section is normalised, an analog one stored as given. */
    static FilterSection fromRanges (std::span<const double> num, std::span<const double> den, FilterDomain);
    static FilterSection secondOrder (std::array<double, 3> num, std::array<double, 3> den, FilterDomain);
    static FilterSection firstOrder (std::array<double, 2> num, std::array<double, 2> den);

    /** A plain gain, in either domain. */
    static FilterSection constant (double gain) { return { { gain, 0.0 }, { 1.0, 0.0 } }; }

    /** 3 for a second-order section, 2 for a first-order one, 1 for a constant. */
    int length() const noexcept;

    /** True when only the leading coefficients are non-zero, which makes the section a plain gain. */
    bool isPureGain() const noexcept;

    /** Whether the first numerator coefficient of any significance is positive. */
    bool numeratorPositive() const noexcept;
    void matchNumeratorSign (bool positive) noexcept;
    void makeNumeratorPositive() noexcept { matchNumeratorSign (true); }

    /** Analog: drops leading zeros common to both polynomials, then `divideByLeadingDenominator`. */
    void normalise() noexcept;
    void divideByLeadingDenominator() noexcept;

    /** Analog: replaces H(s) by H(s / factor), so that a feature at 1 Hz moves to `factor`. */
    void scaleFrequency (double factor) noexcept;

    /** Analog: scales both s¹ terms, and so the bandwidth. Returns the numerator's new term. */
    double scaleMiddle (double factor) noexcept;

    /** Analog response at a frequency in hertz. */
    std::complex<double> responseAt (double frequency) const noexcept;

    /** Analog, for a normalised section. */
    double magnitudeAt (double frequency) const noexcept;

    /** Analog, for a normalised section: the frequencies at which its magnitude equals `level`. */
    FrequencyList frequenciesAtMagnitude (double level) const;

    /** Digital: divides by a0 and pads a first-order section with a zero. */
    void normaliseDigital();

    /** Digital response at `nu` cycles per sample. Takes a0 as 1. */
    std::complex<double> responseAtNormalised (double nu) const noexcept;

    bool operator== (const FilterSection&) const = default;
};
} // namespace dsp1d
