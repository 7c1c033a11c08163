// The "E", "G" and "250" bands with a gain knob. After changing a knob law here, change it in tools/fit_curves.py and
// fit again.

#include "eq/circuits/CircuitModel.h"
#include "eq/circuits/FittedCurves.h"
#include "eq/circuits/Network.h"
#include "eq/design/Factoring.h"

namespace dsp1d::CircuitModel
{
namespace
{
/** What the reference level and the knobs are for one design. `c` is the second knob's position, if there is one. */
struct Setting
{
    double referenceHz, p, c = 0.0;
};

std::array<double, 3> bezierWeights (double x) noexcept
{
    return { (1.0 - x) * (1.0 - x), 2.0 * x * (1.0 - x), x * x };
}

/** The weight of a control over c: a quadratic Bézier blend, in which a fourth control adds a term in c³. */
double weightOverC (std::size_t column, std::size_t columns, double c) noexcept
{
    return columns == 1 ? 1.0 : column < 3 ? bezierWeights (c)[column] : c * c * c;
}

/** A quadratic Bézier blend of three control polynomials over p, or of nine (or twelve) over p and then c. */
template <std::size_t rows, std::size_t length>
std::array<double, length> blend (const double (&controls)[rows][length], double p, double c) noexcept
{
    constexpr std::size_t columns = rows / 3;
    std::array<double, length> polynomial {};

    for (std::size_t row = 0; row < rows; ++row)
    {
        const double weight = bezierWeights (p)[row / columns] * weightOverC (row % columns, columns, c);

        for (std::size_t k = 0; k < length; ++k)
            polynomial[k] += weight * controls[row][k];
    }

    return polynomial;
}

/** The polynomials have the native frequency as their unit. */
SectionCascade place (std::span<const double> numerator, std::span<const double> denominator, double relativeReference,
                      double frequency)
{
    // A section with roots decades apart has two separate steps, of which the discretisation would hold only one.
    const auto cascade =
        FilterDesign::polynomialsToCascade (numerator, denominator, FilterDesign::RealPairing::neighbours);
    return levelledAndMoved (cascade, relativeReference, 1.0, frequency);
}

/**
    The denominator is the numerator with the wiper at the opposite end, so a cut mirrors its boost and the middle is
    flat.
*/
SectionCascade mirrored (const auto& controls, double nativeHz, Setting setting, double frequency)
{
    const auto [referenceHz, p, c] = setting;
    return place (blend (controls, p, c), blend (controls, 1.0 - p, c), referenceHz / nativeHz, frequency);
}

SectionCascade asymmetric (const auto& numerator, const auto& denominator, double nativeHz, Setting setting,
                           double frequency)
{
    const auto [referenceHz, p, c] = setting;
    return place (blend (numerator, p, c), blend (denominator, p, c), referenceHz / nativeHz, frequency);
}

double rationalLaw (double gainDb, std::initializer_list<double> numerator,
                    std::initializer_list<double> denominator) noexcept
{
    return potPosition (rationalAt (gainOfDb (gainDb), numerator, denominator));
}

/** Opposite gains give opposite positions; a larger span reaches the end stops later. */
double symmetricLaw (double gainDb, double span) noexcept
{
    const double g = gainOfDb (gainDb);
    return potPosition (0.5 - (g - 1.0) / (span * (g + 1.0)));
}

Setting midBand (double referenceHz, double gainDb, double q) noexcept
{
    return { referenceHz, symmetricLaw (gainDb, 1.44), qPosition (q) };
}
} // namespace

SectionCascade eLs (double frequency, double gainDb)
{
    const double p = rationalLaw (gainDb, { -0.09124, 0.6397, 0.0482, 1.091 }, { 1, 0.6879, 0.6879, 1 });
    return mirrored (fitted::eLsNumerator, fitted::eLsNativeHz, { atTop, p }, frequency);
}

SectionCascade eLowBell (double frequency, double gainDb)
{
    const double p = rationalLaw (gainDb, { -0.07639, 0.58, 0.2034, 1.076 }, { 1, 0.7833, 0.7833, 1 });
    return mirrored (fitted::eLowBellNumerator, fitted::eLowBellNativeHz, { atTop, p }, frequency);
}

SectionCascade eLmf (double frequency, double gainDb, double q)
{
    return mirrored (fitted::eLmfNumerator, fitted::eLmfNativeHz, midBand (5.0, gainDb, q), frequency);
}

SectionCascade eHmf (double frequency, double gainDb, double q)
{
    return mirrored (fitted::eHmfNumerator, fitted::eHmfNativeHz, midBand (atDc, gainDb, q), frequency);
}

SectionCascade eHighBell (double frequency, double gainDb)
{
    const double p = rationalLaw (gainDb, { -0.1086, 0.6184, -0.4869, 1.109 }, { 1, 0.1317, 0.1315, 1 });
    return mirrored (fitted::eHighBellNumerator, fitted::eHighBellNativeHz, { atDc, p }, frequency);
}

SectionCascade eHs (double frequency, double gainDb)
{
    // Beyond this the knob's law turns round.
    constexpr double maxDb = 15.0;
    const double p = rationalLaw (std::min (gainDb, maxDb), { 0.02562, -0.3901, 1.639, -2.239, 2.189 },
                                  { 1, 0.5765, -1.106, 1.976 });
    return mirrored (fitted::eHsNumerator, fitted::eHsNativeHz, { atDc, p }, frequency);
}

SectionCascade gLs (double frequency, double gainDb)
{
    // Beyond this the knob's law turns round.
    constexpr double maxDb = 20.0;
    const double p =
        rationalLaw (std::min (gainDb, maxDb), { 0.00867, -0.2048, 1.023, -1.07, 1.79 }, { 1, 0.6239, -0.1681, 1.637 });
    return mirrored (fitted::gLsNumerator, fitted::gLsNativeHz, { 22050.0, p }, std::min (frequency, 1500.0));
}

SectionCascade gLmf (double frequency, double gainDb, double q)
{
    return mirrored (fitted::gLmfNumerator, fitted::gLmfNativeHz, midBand (5.0, gainDb, q), frequency);
}

SectionCascade gHmf (double frequency, double gainDb, double q)
{
    return mirrored (fitted::gHmfNumerator, fitted::gHmfNativeHz, midBand (atDc, gainDb, q), frequency);
}

SectionCascade gHs (double frequency, double gainDb)
{
    const double p = rationalLaw (gainDb, { 9.913e-6, -0.06183, 0.793, 1.553, 1.141 }, { 1, 2.364, 2.41, 1.074 });
    return mirrored (fitted::gHsNumerator, fitted::gHsNativeHz, { atDc, p }, frequency);
}

SectionCascade ls250 (double frequency, double gainDb, double q)
{
    const double p = rationalLaw (gainDb, { -0.2067, 0.8235, -0.07577, 1.927 }, { 1, 1.284, 0.8177, 1.755 });
    const double c = std::pow (0.001, qPosition (1.0 / q));
    return asymmetric (fitted::ls250Numerator, fitted::ls250Denominator, fitted::ls250NativeHz, { atDc, p, c },
                       std::min (frequency, 1000.0));
}

SectionCascade bell250 (double frequency, double gainDb, double q)
{
    const double p = 1.0 - symmetricLaw (gainDb, 1.1);
    return asymmetric (fitted::bell250Numerator, fitted::bell250Denominator, fitted::bell250NativeHz,
                       { 20.0, p, qPosition (q) }, frequency);
}

SectionCascade hs250 (double frequency, double gainDb, double q)
{
    constexpr double taper = 1.1;
    const double p = rationalLaw (gainDb, { -0.2245, 0.8484, -0.4268, 1.705 }, { 1, 0.8875, 0.3934, 1.522 });
    const double c = 1.0 - (std::pow (taper, 1.0 - FilterDesign::qControlPosition (q)) - 1.0) / (taper - 1.0);
    return asymmetric (fitted::hs250Numerator, fitted::hs250Denominator, fitted::hs250NativeHz, { 20.0, p, c },
                       std::max (frequency, 1000.0));
}
} // namespace dsp1d::CircuitModel
