/*
 * Turns each tone knob's gain into a wiper position, puts that into the circuit's polynomials and
 * levels the result at the end of the spectrum that the knob leaves alone: the top for `toneLow`,
 * DC for `toneHigh`.
 */
#include "eq/circuits/CircuitModel.h"
#include "eq/circuits/Network.h"

namespace dsp1d::CircuitModel
{
SectionCascade toneLow (double frequency, double gainDb)
{
    // Beyond `maxDb` the knob's law turns round.
    constexpr double topLossDb = 2.1, maxDb = 21.0;
    // The law works on the lead of the lows over the highs, and the highs are put at -2.1 dB
    // below. A gain of 0 dB gives g = 1.27 and p = 0.90, where DC stands about 2.1 dB above the
    // top, so the lows end near 0 dB.
    const double g = gainOfDb (std::min (gainDb, maxDb) + topLossDb);
    const double p = potPosition (rationalAt (g, { 0.007449, -0.1849, 0.3458, 9.866 }, { 1, 9.804 }), 0.0);

    const auto circuit =
        network ({ 3.435830649632479e92 * p * (1.0 - p),
                   polynomialAt (p, { -7.310277977941445e96, 6.652352959926715e96, 7.310277977941445e95 }),
                   1.570932076110821e100 - 1.5553782931790308e100 * p },
                 { 6.0477491094830905e93 * p * (1.0 - p),
                   polynomialAt (p, { -9.662725431243002e97, 8.504645814533475e97, 1.2867551296772532e97 }),
                   polynomialAt (p, { -1.5553782931790306e100, 1.3562898716521147e100, 2.3237662775753358e100 }) });
    return levelledAndMoved (circuit, atTop, 200.0, frequency, -topLossDb);
}

SectionCascade toneHigh (double frequency, double gainDb)
{
    // At 0 dB this is 120.46 / 131.29 = 0.918, where the network passes the top and DC almost
    // equally.
    const double p = potPosition (
        rationalAt (gainOfDb (gainDb), { -0.4867, 6.235, -24.39, 139.1 }, { 1, 4.967, -13.28, 138.6 }), 0.0);

    const auto circuit =
        network ({ polynomialAt (p, { -6.490675319176537e79, -2.2234015455051542e80, 2.872469077422808e80 }),
                   6.036843582591454e83 - 3.7663493148026326e83 * p, 2.6981512392024014e86 },
                 { polynomialAt (p, { -1.142488669681454e81, 1.0843432667796225e81, 4.683243495774343e80 }),
                   1.0147991047290407e85 - 6.629528063915594e84 * p, 4.749285811244068e87 });
    return levelledAndMoved (circuit, atDc, 800.0, frequency);
}
} // namespace dsp1d::CircuitModel
