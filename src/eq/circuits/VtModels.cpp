/*
 * Turns gain and Q into wiper positions, the positions into circuit polynomials, and these into a
 * cascade at the band's frequency. The laws are fitted or solved for one direction of gain, so the
 * gain is clamped or the call is handed on first: `vtLmf` and `vtHmf` do only boosts themselves
 * and share `vtCut` for cuts. `vtLs` is levelled at the top, the others at DC.
 */
#include "eq/circuits/CircuitModel.h"
#include "eq/circuits/Network.h"

namespace dsp1d::CircuitModel
{
namespace
{
/** A term gⁱ·wʲ of a knob law that is a quotient of two quartics in the linear gain g and the Q knob's position w. */
struct LawTerm
{
    int gainPower, widthPower;
    double numerator, denominator;
};

using KnobLaw = std::array<LawTerm, 15>;

constexpr KnobLaw boostLaw { {
    { 0, 0, 12.139558, -0.685185 },
    { 1, 0, -38.648491, 13.047177 },
    { 2, 0, 27.409409, -36.233233 },
    { 3, 0, -0.697065, 22.714921 },
    { 4, 0, -0.15422, 1.205488 },
    { 0, 1, 35.517782, 10.045166 },
    { 0, 2, -2.927945, -6.775945 },
    { 0, 3, -1.029405, -3.068171 },
    { 0, 4, -0.002364, 0.000164 },
    { 1, 1, -69.797747, 4.233318 },
    { 2, 1, 45.075986, -29.012153 },
    { 3, 1, -10.520255, 15.009856 },
    { 1, 2, 5.661247, 17.826641 },
    { 2, 2, -3.431623, -11.747605 },
    { 1, 3, 1.410973, 3.445421 },
} };

// The digits matter: at g = 1 terms as large as 40 cancel to nearly zero in the numerator, which
// leaves the wiper at its lower stop for 0 dB.
constexpr KnobLaw cutLaw { {
    { 0, 0, 20.378924, 20.394099 },
    { 1, 0, -7.462579, -1.47473 },
    { 2, 0, -17.389584, -11.930859 },
    { 3, 0, -24.363258, -27.67322 },
    { 4, 0, 28.836498, 20.681494 },
    { 0, 1, 35.833458, 33.878172 },
    { 0, 2, 16.434541, 12.244114 },
    { 0, 3, -0.682246, -1.180397 },
    { 0, 4, -0.002649, 0.050965 },
    { 1, 1, -31.19984, -21.603235 },
    { 2, 1, -41.610013, -37.448091 },
    { 3, 1, 36.976255, 25.491856 },
    { 1, 2, -31.412095, -21.76584 },
    { 2, 2, 14.978562, 9.666959 },
    { 1, 3, 0.685623, 0.976233 },
} };

double positionFor (const KnobLaw& law, double gainDb, double w) noexcept
{
    const double g = gainOfDb (gainDb);
    double numerator = 0.0, denominator = 0.0;

    for (const auto& term : law)
    {
        // `std::pow` gives 1 for a zero power even at w = 0, so the terms without w survive at Q
        // 40 and above.
        const double value = std::pow (g, term.gainPower) * std::pow (w, term.widthPower);
        numerator += term.numerator * value;
        denominator += term.denominator * value;
    }

    return potPosition (numerator / denominator);
}
} // namespace

SectionCascade vtLs (double frequency, double gainDb, double attenuation)
{
    // The boost knob's law has a pole just above this.
    constexpr double maxDb = 30.0;
    const double g = gainOfDb (std::clamp (gainDb, 0.0, maxDb));
    // Solves the gain at DC relative to the top, 32 · (1 + 30p) / (32 + 30p) without attenuation,
    // for p. A gain of 1 gives p = 0, and 16, or 24 dB, gives p = 1; higher gains stay at the
    // stop. The margin must not be zero: with p and c both 0, the polynomials would shrink to
    // their constants.
    const double p = potPosition (31.0 * g / (30.0 * (32.0 - g)) - 1.0 / 30.0, 0.0001);
    // An attenuation of 0 gives -0.002 and one of 1 gives 80.224 / 80, which the clamp turns into
    // exactly 0 and 1.
    const double c = potPosition (rationalAt (attenuation, { 87.68, -7.456 }, { 1, -3681, 3760 }), 0.0);

    // A 10 kΩ boost pot and a 100 kΩ attenuation pot.
    const double pc = p * c;
    const auto circuit =
        network ({ 47 * pc, 4700 * c + 10000 * p + 141000 * pc, 1e6 + 3e7 * p + 1e9 * pc },
                 { 1504 * pc, 150400 * c + 320000 * p + 11141000 * pc, 3.2e7 + 1.1e9 * c + 3e7 * p + 1e9 * pc });

    // The band is voiced this much lower than the network itself.
    constexpr double voicing = 2.5;
    return levelledAndMoved (scaledInFrequency (circuit, 1.0 / voicing), atTop, 90.0, frequency);
}

SectionCascade vtBoost (double frequency, double gainDb, double q)
{
    // Negative gains count as 0 dB. There p is close to 1, where numerator and denominator are
    // nearly proportional and the band is flat.
    const double w = qPosition (q), p = positionFor (boostLaw, std::max (gainDb, 0.0), w);

    // A 10 kΩ boost pot and a 2.2 kΩ bandwidth pot.
    const auto circuit =
        network ({ 0.00149625, 85.5 * (1.0 - p) + 18.81 * w, 570000 },
                 { 0.0183417675, polynomialAt (p, { -948, 847.899, 100.101 + 230.58222 * w }), 6987340 });
    return levelledAndMoved (circuit, atDc, 3106.38641147001, frequency);
}

SectionCascade vtAtten (double frequency, double gainDb)
{
    // The knob's law has a pole just below this.
    constexpr double minDb = -15.0;
    // The law takes half the gain in decibels: -15 dB enters as g = 0.42 and brings the wiper to
    // its upper stop, while 0 dB leaves it at the lower one.
    const double g = gainOfDb (std::clamp (gainDb, minDb, 0.0) / 2.0);
    const double p = potPosition (rationalAt (g, { 1.807, -4.376, 3.301, -0.7327 }, { 1, -2.905, 2.504, -0.5977 }));

    const auto circuit =
        network ({ 16.745 + 197 * p * (1.0 - p), 1e6 }, { polynomialAt (p, { -2364, 6304, 535.84 }), 3.2e7 });
    return levelledAndMoved (circuit, atDc, 2738.360724116228, std::max (frequency, 1000.0));
}

SectionCascade vtLmf (double frequency, double gainDb, double q)
{
    if (gainDb < 0.0)
        return vtCut (frequency, gainDb, q);

    // Q has no effect on boosts. At g = 2 the law gives p = 2.398 / 3.714 = 0.646. At the native
    // frequency only the middle terms remain, and their quotient is then twice the gain at DC.
    const double p = potPosition (rationalAt (gainOfDb (gainDb), { 1.291, -1.475, 0.1842 }, { 1, -0.1428, -2.182e-8 }));
    const auto circuit =
        network ({ 6630, 31875000 * p, 1.275e10 }, { 107921.32, (518852500 - 402037500 * p) * p, 2.07541e11 });
    return levelledAndMoved (circuit, atDc, 220.708195408224, frequency);
}

SectionCascade vtHmf (double frequency, double gainDb, double q)
{
    if (gainDb < 0.0)
        return vtCut (frequency, gainDb, q);

    // The margin inside `potPosition` keeps p above 0, where both middle terms would vanish and
    // leave poles without damping.
    const double p = potPosition (rationalAt (gainOfDb (gainDb), { 1.565, -2.849, 1.284 }, { 1, -0.8206, 1.088e-9 }));
    const auto circuit = network ({ 51, 816000 * p, 5.1e9 }, { 1218.385, (19494160 - 12456000 * p) * p, 1.218385e11 });
    return levelledAndMoved (circuit, atDc, 1591.54943091895, frequency);
}

SectionCascade vtCut (double frequency, double gainDb, double q)
{
    // Positive gains count as 0 dB. With p near 0 all three pairs of coefficients have nearly the
    // same quotient, 0.0614, so the band is flat.
    const double w = qPosition (q), p = positionFor (cutLaw, std::min (gainDb, 0.0), w);

    // A 2.5 kΩ pot and a 270 Ω branch that follows the Q knob.
    const auto circuit = network ({ 8112.825, 5215387.5 * w + 48290625 * p * (1.0 - p), 1.275e10 },
                                  { 132058.3383, 84894646.05 * w + (786061537.5 - 540997031.25 * p) * p, 2.07541e11 });
    return levelledAndMoved (circuit, atDc, 199.521255984899, frequency);
}
} // namespace dsp1d::CircuitModel
