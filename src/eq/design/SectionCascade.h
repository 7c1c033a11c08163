#pragma once

#include "eq/design/FilterSection.h"

#include <array>
#include <complex>

namespace dsp1d
{
/**
    A filter as the product of at most 16 sections, all analog or all digital. Empty means unity gain.
    An overall gain is carried by the first section's numerator.

    A plain value without heap storage, usable on the audio thread. An insertion beyond the capacity
    throws `miniwl::Exception` and changes nothing.
*/
class SectionCascade
{
public:
    static constexpr int capacity = 16;

    SectionCascade() = default;
    SectionCascade (std::initializer_list<FilterSection> initial);

    /**
        Blends two cascades coefficient by coefficient, `first` at x = 0 and `last` at x = 1. `last` has at least the
        shape of `first`, whose shape the result takes.
    */
    static SectionCascade interpolate (const SectionCascade& first, const SectionCascade& last, double x);

    int count() const noexcept { return used; }
    bool isEmpty() const noexcept { return used == 0; }

    /** The index is not checked. */
    FilterSection& section (int index) noexcept { return sections[std::size_t (index)]; }
    const FilterSection& section (int index) const noexcept { return sections[std::size_t (index)]; }
    const FilterSection& lastSection() const noexcept { return section (used - 1); }

    FilterSection* begin() noexcept { return sections.data(); }
    FilterSection* end() noexcept { return begin() + used; }
    const FilterSection* begin() const noexcept { return sections.data(); }
    const FilterSection* end() const noexcept { return begin() + used; }

    void clear() noexcept;
    void assign (const SectionCascade& other) noexcept { *this = other; }

    /** Inserts `copies` of a section, or the first `numSections` of another cascade, before `index`. */
    void insert (int index, int copies, const FilterSection& newSection);
    void insertRange (int index, int numSections, const SectionCascade& other);
    void append (const FilterSection& newSection) { insert (used, 1, newSection); }
    void appendAll (const SectionCascade& other) { insertRange (used, other.used, other); }

    /** Multiplies the first numerator. An empty cascade stays empty. */
    void applyGain (double gain) noexcept;

    /** Analog: see `FilterSection`. */
    void normalise() noexcept;
    void scaleFrequency (double factor) noexcept;
    std::complex<double> responseAt (double frequency) const noexcept;
    double magnitudeAt (double frequency) const noexcept;

    /** Analog: sets the overall gain so that the magnitude at `frequency` is `level`. */
    void setLevelAt (double frequency, double level = 1.0) noexcept;

    /** Digital response at `nu` cycles per sample. */
    std::complex<double> responseAtNormalised (double nu) const noexcept;

    /** A few rows of values over the same frequencies, each blended with a weight of its own. */
    struct BlendedRows
    {
        static constexpr int capacity = 4;

        std::array<std::complex<double>*, capacity> values {};
        std::array<double, capacity> weights {};
        int count = 0;
    };

    /** Analog: section by section, multiplies each of `n` values by (1 - weight) + weight·H(j·scale·frequency). */
    void multiplyBlendedResponse (std::complex<double>* values, const double* frequencies, int n, double scale,
                                  double weight) const noexcept;

    /** The same for every row, evaluating each section once per frequency. */
    void multiplyBlendedResponse (const BlendedRows&, const double* frequencies, int n, double scale) const noexcept;

    /**
        Digital: section by section, multiplies each of `n` values by (1 - weight) + weight / H(frequency), where 1 / 0
        counts as 0.
    */
    void divideBlendedResponse (std::complex<double>* values, const double* frequencies, int n,
                                double weight) const noexcept;

    /** The same for every row, evaluating each section once per frequency. */
    void divideBlendedResponse (const BlendedRows&, const double* frequencies, int n) const noexcept;

    bool operator== (const SectionCascade&) const = default;

private:
    /** Takes in sections written just past the end, and rotates them to `index`. */
    void moveTailTo (int index, int tailLength) noexcept;

    int used = 0;
    std::array<FilterSection, capacity> sections {};
};

/** A copy of an analog cascade with its features moved by `factor`. */
[[nodiscard]] SectionCascade scaledInFrequency (SectionCascade cascade, double factor) noexcept;
} // namespace dsp1d
