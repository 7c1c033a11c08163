#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace dsp1d
{
struct ShortBands;
}

/** The figures of a short response as forms in its samples, on the bins of the transform that judges its fold: what
    the search over every sample of it (shortFold()) measures and differentiates at each of its steps. */
namespace dsp1d::ResponseFold
{
/** The energy of a response in a set of bins as a quadratic form: the sums over those bins of cos (k j) for each lag
    j, the lags of a symmetric Toeplitz matrix. */
struct Quadratic
{
    std::vector<double> lags;

    /** The energy y' Q y, with its gradient 2 Q y in `gradient`, of y's size. */
    double energy (const std::vector<double>& y, std::vector<double>& gradient) const;
};

/** A sixth-octave band that is heard: its energy, the reference's, and which shapes it counts in: the level's and the
    shape's to 8 kHz, and the shape's to the top of the timed band. */
struct HeardBand
{
    Quadratic energy;
    double reference;
    bool levelled, wide;
};

/** A band to 8 kHz whose delay is held: the cross spectrum with the reference as two linear forms, and its angular
    frequency. Named apart from the judge's TimedBand, its bins, so that no two types in this namespace share a name
    and the code of a vector of one is never linked for the other. */
struct TimedForm
{
    std::vector<double> re, im;
    double omega;
};

/** A twenty-fourth of an octave inside the heard bands: its bins lo up to hi, the reference's mean energy per bin
    there, and whether the level of these bands counts it (to 8 kHz). Named apart from FineStructure's FineBand, the
    same band as the fold's figure reads it, for the reason TimedForm is. */
struct FineFormBand
{
    std::size_t lo, hi;
    double reference;
    bool levelled;
};

/** The fine structure inside the heard bands, from 80 Hz to 16 kHz or to 80 % of the file's Nyquist where that is
    lower: the twenty-fourth-octave bands, and the same bands on the bins where the reference has content as timed
    forms, whose phase is that of those bins against the reference's. The bands' energies are sums over their bins of
    the response's transform, which these forms take on bins `first` on from the turns of the transform: a band's
    energy as a Toeplitz form would cost the square of the samples for each of nearly two hundred bands. */
struct FineForms
{
    std::vector<FineFormBand> bands;
    std::vector<TimedForm> timed;
    std::size_t first = 0, last = 0;
    std::vector<double> cosines, sines; // of 2 pi i / size, for i below size
};

/** The forms of a response of n samples: its heard bands that the reference has energy in, its energies above the
    file's Nyquist and above the highest heard band, its timed bands and its fine structure. */
struct ShortForms
{
    std::vector<HeardBand> heard;
    Quadratic above, beyond;
    std::vector<TimedForm> timed;
    FineForms fine;
};

/** The forms of a response of `n` samples on the bins whose energies `power` and bins `re` and `im` are the
    reference's, its fine structure only where `withFineStructure` (none otherwise); or nothing where the reference has
    no energy in any band to 8 kHz, which the level is the mean of. */
std::optional<ShortForms> shortForms (std::size_t n, const std::vector<double>& power, const std::vector<double>& re,
                                      const std::vector<double>& im, const ShortBands& bands, bool withFineStructure);
} // namespace dsp1d::ResponseFold
