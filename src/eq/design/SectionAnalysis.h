#pragma once

#include "eq/design/FilterSection.h"

namespace dsp1d::FilterDesign
{
/** The positive frequencies at which a normalised second-order analog section has a peak or a dip. */
FrequencyList criticalFrequencies (const FilterSection& section);

/**
    A normalised analog section as seen at one sample rate, which is given in the section's own unit of frequency:
    the landmarks that a matched design holds, and the scores by which rival designs are compared.
*/
struct SectionAnalysis
{
    /** A dip below -100 dB counts as a true zero. */
    static constexpr double nullLevel = 1e-5;

    SectionAnalysis (const FilterSection& analogSection, double sampleRate);

    double level (double frequency) const noexcept { return analog.magnitudeAt (frequency); }

    /** The lowest frequency at which the section has this level, or 0 if it never has. */
    double crossing (double wantedLevel) const { return listMin (analog.frequenciesAtMagnitude (wantedLevel)); }

    /** Ω²: the square of the prototype frequency that `bilinearSection` maps onto `frequency`. */
    double warpedSquare (double frequency) const noexcept;

    /** The summed error in decibels of a digital design, down the skirt below the first extremum and at Nyquist. */
    double skirtError (const FilterSection& digital) const;

    /** The same at the extrema and between the first of them and Nyquist. */
    double extremaError (const FilterSection& digital) const;

    FilterSection analog;
    double rate;
    double nyquist;
    FrequencyList extrema; ///< The critical frequencies below Nyquist.

private:
    /** In decibels, with both levels raised to at least `floor`. */
    double errorAt (const FilterSection& digital, double frequency, double floor = 0.0) const noexcept;
};
} // namespace dsp1d::FilterDesign
