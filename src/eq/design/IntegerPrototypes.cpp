/*
 * Builds analog cascades tuned to 1 Hz from poles that are either computed on a circle or read
 * from a table. The shelf takes over the low-pass poles and replaces just the numerators.
 */
#include "eq/design/IntegerPrototypes.h"

#include "eq/design/DesignMaths.h"
#include "platform/math/Trigonometry.h"

namespace dsp1d::FilterDesign
{
SectionCascade butterworthLowPass (int order, double q)
{
    SectionCascade cascade;

    for (int i = 1; i <= order / 2; ++i)
    {
        // For order 4 this gives about 0.765 and 1.848. The first pair is the least damped, which
        // is why q acts on it alone.
        const double damping = 2.0 * platform::cosine (pi * (0.5 - (2.0 * i - 1.0) / (2.0 * order)));
        cascade.append ({ { 0.0, 0.0, 1.0 }, { 1.0, i == 1 ? damping / q : damping, 1.0 } });
    }

    // An odd order leaves one real pole at -1; order 1 consists of it alone and ignores q.
    if (order % 2 != 0)
        cascade.append ({ { 0.0, 1.0 }, { 1.0, 1.0 } });

    return cascade;
}

SectionCascade shelfSections (int order, double q, double gainDb)
{
    // The zeros repeat the poles on a circle of radius g.
    const double g = gainOfDb (gainDb / order);
    auto cascade = butterworthLowPass (order, std::sqrt (q));

    // A pole pair contributes g² at DC and a single pole g, so the product is g to the power of
    // `order`.
    for (auto& [zeros, poles] : cascade)
        zeros = poles.count() == 3 ? SmallPoly { 1.0, poles[1] * g, g * g } : SmallPoly { 1.0, g };

    return cascade;
}

SectionCascade wallLowPass()
{
    constexpr double overallGain = 0.0006356121242111741;
    constexpr std::array<std::array<double, 2>, 8> denominators { {
        { 0.046115676353848, 1.0457318710153303 },
        { 0.136574829481236, 0.971074036964988 },
        { 0.221785488503706, 0.8331243473235156 },
        { 0.298473055581714, 0.6528843918217794 },
        { 0.363690470519334, 0.4577940698056509 },
        { 0.414931464634862, 0.2775541143039137 },
        { 0.450226875260718, 0.13960442466244227 },
        { 0.468220319560446, 0.06494659061209962 },
    } };

    // Eight equal factors multiply back to the overall gain.
    const double sectionGain = std::pow (overallGain, 1.0 / denominators.size());
    SectionCascade cascade;

    for (const auto& [a1, a2] : denominators)
        cascade.append ({ { 0.0, 0.0, sectionGain }, { 1.0, a1, a2 } });

    return cascade;
}
} // namespace dsp1d::FilterDesign
