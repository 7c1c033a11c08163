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

/** The forms of a response of n samples: its heard bands that the reference has energy in, its energies above the
    file's Nyquist and above the highest heard band, and its timed bands. */
struct ShortForms
{
    std::vector<HeardBand> heard;
    Quadratic above, beyond;
    std::vector<TimedForm> timed;
};

/** The forms of a response of `n` samples on the bins whose energies `power` and bins `re` and `im` are the
    reference's; or nothing where the reference has no energy in any band to 8 kHz, which the level is the mean of. */
std::optional<ShortForms> shortForms (std::size_t n, const std::vector<double>& power, const std::vector<double>& re,
                                      const std::vector<double>& im, const ShortBands& bands);
} // namespace dsp1d::ResponseFold
