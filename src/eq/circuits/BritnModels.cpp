/*
 * Turns the gain into a pot position `p` by a rational function, works `p` into the coefficients
 * of a network's numerator and denominator, then levels the result at one end of the spectrum and
 * moves it to the band's frequency. In the bell, the Q position `w` shapes the same coefficients.
 */
#include "eq/circuits/CircuitModel.h"
#include "eq/circuits/Network.h"

namespace dsp1d::CircuitModel
{
SectionCascade britnLs (double frequency, double gainDb)
{
    // Beyond this the knob's law turns round.
    constexpr double maxDb = 30.0;
    const double p =
        potPosition (rationalAt (gainOfDb (std::min (gainDb, maxDb)), { 32.74, -7482, 60850 }, { 1, 53110, 53640 }));

    // A 50 kΩ pot, 6.8 kΩ and 47 nF.
    const double r = p * (1.0 - p), s2 = 0.037553 * r, s1 = 15.98 + 117.5 * r;
    // Only the constant terms differ, so the top stays level. At 0 dB `p` is 53400.74 / 106751,
    // about 0.5, which brings both constants close to 31800.
    return levelledAndMoved (network ({ s2, s1, 56800 - 50000 * p }, { s2, s1, 6800 + 50000 * p }), atTop, 60.0,
                             frequency);
}

double britnBellFrequency (double frequency) noexcept
{
    // `britnBell` tunes itself through this function too, so the reported peak and the filter
    // agree.
    return std::clamp (frequency, 120.0, 12000.0);
}

SectionCascade britnBell (double frequency, double gainDb, double q)
{
    const double p = potPosition (rationalAt (gainOfDb (gainDb), { 1.155, -0.1552 }, { 1, 1 }));
    const double w = qPosition (q);

    // A 10 kΩ gain pot, and branches of 2.7 kΩ and 8.2 kΩ that follow the Q knob.
    const double n2 = polynomialAt (p, { -0.5576, 0.936768 + 0.914464 * w, 13.599864 + 0.150552 * w });
    const double n1 = 6133.6 + 18360 * w + (46240 + 111520 * w) * p;
    const double d3 = polynomialAt (w, { 3.7035792e-7, 3.360922848e-5, 1.387186128e-5 })
                      + (5.68752e-7 + 1.371696e-6 * w) * p * (1.0 - p);
    const double d2 = polynomialAt (
        p, { -0.5576, 0.178432 - 0.914464 * w, polynomialAt (w, { 0.0451656, 1.098831856, 13.985288272 }) });
    const double d1 = 52442.96 + 130047.28 * w - (46240 + 111520 * w) * p;

    // Equal constant terms fix the gain at DC. Raising `p` adds to `n1` what it takes from `d1`,
    // and near 0.5, at 0 dB, the two almost match.
    return levelledAndMoved (network ({ 0, n2, n1, 68000000 }, { d3, d2, d1, 68000000 }), atDc, 354.076089059091,
                             britnBellFrequency (frequency));
}

SectionCascade britnHs (double frequency, double gainDb)
{
    const double p = potPosition (rationalAt (gainOfDb (gainDb), { -0.1469, 1.002, 1.545 }, { 1, 1.992, 1.348 }));

    // A 5 kΩ pot, 22 nF, 26.8 kΩ and 31.8 kΩ.
    const double n2 = polynomialAt (p, { -0.00032428, -0.0017381408, 0.00236335782848 });
    const double d2 = polynomialAt (p, { -0.00038478, 0.0024472008, 0.00030936927648 });
    // Levelling removes the fixed loss of 26800 / 31800, about 0.843. At 0 dB `p` is 2.4001 /
    // 4.34, about 0.553, where `n2` / `d2` is also about 0.843, so the top lands close to unity.
    return levelledAndMoved (network ({ n2, 15.80128 + 5.896 * p, 26800 }, { d2, 23.114784, 31800 }), atDc, 4500.0,
                             frequency);
}
} // namespace dsp1d::CircuitModel
