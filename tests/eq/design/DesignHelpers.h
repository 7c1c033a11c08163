/*
 * Gives the design tests one way to state a band and look at it as an analog or a digital filter.
 * A `Band` holds settings and no result: each query runs the design again, so code that reads many
 * frequencies should keep the cascade. The free functions supply frequency grids and compare two
 * curves over them.
 */
#pragma once

#include "eq/design/BandDesign.h"
#include "eq/design/EQShape.h"
#include "support/Signals.h"

#include <ostream>
#include <vector>

namespace test
{
/** A band's settings, and the designs that they give. */
struct Band
{
    dsp1d::EQFilterType type;
    double frequency = 1000.0, gainDb = 0.0, q = 1.0, slope = 2.0;

    dsp1d::SectionCascade analog() const
    {
        return dsp1d::FilterDesign::designAnalogBand (type, slope, frequency, q, gainDb);
    }
    double analogDb (double hertz) const { return toDb (analog().magnitudeAt (hertz)); }

    dsp1d::SectionCascade digital (double sampleRate, bool* unstable = nullptr) const
    {
        dsp1d::SectionCascade result, unused;
        // `designBand` fills a digital and an analog cascade in one call. Both get the same gain
        // and a level factor of 1.0 here, and the analog one is dropped.
        dsp1d::designBand (result, unused, type, slope, frequency, q, gainDb, gainDb, sampleRate, 1.0, unstable);
        return result;
    }

    double digitalDb (double hertz, double sampleRate) const
    {
        // The digital response takes cycles per sample, so Nyquist is 0.5.
        return toDb (std::abs (digital (sampleRate).responseAtNormalised (hertz / sampleRate)));
    }

    friend std::ostream& operator<< (std::ostream& out, const Band& band)
    {
        return out << dsp1d::EQShape::typeName (band.type) << " at " << band.frequency << " Hz, " << band.gainDb
                   << " dB, Q " << band.q << ", slope " << band.slope;
    }
};

// Both ends are included: 10 to 1000 in 3 steps gives 10, 100, 1000. `count` must be at least 2,
// since the exponent divides by count - 1, and both ends must be positive.
inline std::vector<double> logSpaced (double first, double last, int count)
{
    std::vector<double> values;

    for (int i = 0; i < count; ++i)
        values.push_back (first * std::pow (last / first, i / (count - 1.0)));

    return values;
}

/** The largest difference in decibels between two analog curves from 10 Hz to 30 kHz. */
inline double curveDistanceDb (const Band& a, const Band& b)
{
    const auto first = a.analog(), second = b.analog();
    Signal firstDb, secondDb;

    for (const double f : logSpaced (10.0, 30000.0, 60))
    {
        firstDb.push_back (toDb (first.magnitudeAt (f)));
        secondDb.push_back (toDb (second.magnitudeAt (f)));
    }

    return maxDifference (firstDb, secondDb);
}
} // namespace test
