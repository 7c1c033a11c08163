/*
 * Rewrites a quotient of two polynomials as a chain of first- and second-order sections.
 * Coefficients become roots, roots become groups with a real polynomial, pole groups are matched
 * with near zero groups, and the pairs become filter sections that share the gain. The inner steps
 * use monic factors in ascending powers, whereas filter sections start with the highest power, so
 * coefficients are reversed on the way in and out.
 */
#include "eq/design/Factoring.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace dsp1d::FilterDesign
{
namespace
{
using Root = std::complex<double>;
using Roots = FixedCapacityArray<Root, maxPolynomialDegree>;
using Sections = decltype (Factorisation::sections);

constexpr double rootTolerance = 1e-5;
constexpr std::array<double, 3> one { 1.0, 0.0, 0.0 };

// A complex pair is placed at its upper root x1 + j·x2 and a real pair at its midpoint: 1 and 3
// give 2.
Root centreOf (const RootGroup& group) noexcept
{
    return group.kind == RootGroup::RealPair ? Root ((group.x1 + group.x2) / 2.0) : Root (group.x1, group.x2);
}

template <typename List>
void removeAt (List& list, int index)
{
    std::shift_left (list.begin() + index, list.end(), 1);
    list.resize (list.size() - 1);
}

/** An insertion sort: the lists are tiny, and it keeps ties in order. */
template <typename List, typename Less>
void sortBy (List& list, Less less) noexcept
{
    for (int i = 1; i < list.size(); ++i)
        for (int j = i; j > 0 && less (list[j], list[j - 1]); --j)
            std::swap (list[j], list[j - 1]);
}

bool rootRealPartLess (Root a, Root b) noexcept
{
    return a.real() < b.real();
}

/** Nearer the origin first. */
bool rootRadiusLess (Root a, Root b) noexcept
{
    return std::abs (a) < std::abs (b);
}

/** By the real part of the group's centre. */
bool rootGroupKeyLess (const RootGroup& a, const RootGroup& b) noexcept
{
    return centreOf (a).real() < centreOf (b).real();
}

/** By the distance of the group's centre from the origin. */
bool rootGroupRadiusLess (const RootGroup& a, const RootGroup& b) noexcept
{
    return std::abs (centreOf (a)) < std::abs (centreOf (b));
}

void sortRoots (Roots& list, RootOrder order) noexcept
{
    if (order == RootOrder::byRealPart)
        sortBy (list, rootRealPartLess);
    else if (order == RootOrder::byRadius)
        sortBy (list, rootRadiusLess);
}

void sortRoots (RootGroups& list, RootOrder order) noexcept
{
    if (order == RootOrder::byRealPart)
        sortBy (list, rootGroupKeyLess);
    else if (order == RootOrder::byRadius)
        sortBy (list, rootGroupRadiusLess);
}

/** The index of the closest conjugate of `root`, or -1. */
int findConjugate (const Roots& candidates, Root root) noexcept
{
    int best = -1;
    double bestError = 0.0;

    // Opposite signs are required, so a root with a zero imaginary part finds no partner. For 1 +
    // 2j the candidate 1 - 2.000001j has errors 0 and 0.000001 and qualifies. On equal errors the
    // higher index wins.
    for (int i = candidates.size() - 1; i >= 0; --i)
    {
        const double realError = std::abs (candidates[i].real() - root.real());
        const double imagError = std::abs (candidates[i].imag() + root.imag());
        const bool qualifies =
            candidates[i].imag() * root.imag() < 0.0 && realError <= rootTolerance && imagError <= rootTolerance;

        if (qualifies && (best < 0 || realError + imagError < bestError))
        {
            best = i;
            bestError = realError + imagError;
        }
    }

    return best;
}

[[noreturn]] void throwUnpaired (Root root)
{
    std::ostringstream message;
    message << "singleton root is not real: " << root.real() << "," << root.imag();
    throw std::runtime_error (message.str());
}

std::span<const double> withoutZeroPowers (std::span<const double> ascending) noexcept
{
    // The last entry has to be the leading coefficient, as it enters the gain and the size gives
    // the degree: {3, 2, 0, 0} shrinks to {3, 2}. One entry remains even if it is 0.
    while (ascending.size() > 1 && ascending.back() == 0.0)
        ascending = ascending.first (ascending.size() - 1);

    return ascending;
}

RootGroups rootGroupsOf (std::span<const double> ascending, RootOrder order, RealPairing pairing)
{
    std::array<Root, maxPolynomialDegree> roots;
    polynomialRoots (ascending, roots);

    auto groups = groupRoots (std::span (roots).first (ascending.size() - 1), order);
    pairSingleRoots (groups, order, pairing);
    return groups;
}

struct Candidate
{
    int pole = 0, zero = 0;
    double distance = 0.0;
};

auto candidatesByDistance (const RootGroups& zeros, const RootGroups& poles)
{
    // Joining conjugates and then single roots leaves at most one single, so a degree of 5 gives
    // at most 3 groups.
    constexpr int maxGroups = (maxPolynomialDegree + 1) / 2;
    FixedCapacityArray<Candidate, maxGroups * maxGroups> candidates;

    for (int p = 0; p < poles.size(); ++p)
        for (int z = 0; z < zeros.size(); ++z)
            candidates.add ({ p, z, std::hypot (poles[p].x1 - zeros[z].x1, poles[p].x2 - zeros[z].x2) });

    sortBy (candidates, [] (const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    return candidates;
}

Sections pairZerosWithPoles (const RootGroups& zeros, const RootGroups& poles)
{
    Sections sections;
    bool zeroUsed[maxPolynomialDegree] {}, poleUsed[maxPolynomialDegree] {};
    const auto candidates = candidatesByDistance (zeros, poles);

    // Greedy: the nearest free pair goes first, which need not give the smallest total distance.
    // The first pass joins groups of equal order, the second lets leftovers of different order
    // join. Each group lands in exactly one section, so the product keeps all roots.
    for (const bool anyOrder : { false, true })
    {
        for (const auto& [p, z, distance] : candidates)
        {
            if (!poleUsed[p] && !zeroUsed[z] && (anyOrder || poles[p].order() == zeros[z].order()))
            {
                sections.add ({ zeros[z].polynomial(), poles[p].polynomial() });
                poleUsed[p] = zeroUsed[z] = true;
            }
        }
    }

    for (int p = 0; p < poles.size(); ++p)
        if (!poleUsed[p])
            sections.add ({ one, poles[p].polynomial() });

    for (int z = 0; z < zeros.size(); ++z)
        if (!zeroUsed[z])
            sections.add ({ zeros[z].polynomial(), one });

    return sections;
}
} // namespace

std::array<double, 3> RootGroup::polynomial() const noexcept
{
    // Expands (s - r1)(s - r2): x1 = -1 and x2 = 2 give {5, 2, 1} as a complex pair and {-2, -1,
    // 1} as a real pair.
    if (kind == ComplexPair)
        return { x1 * x1 + x2 * x2, -2.0 * x1, 1.0 };

    if (kind == RealPair)
        return { x1 * x2, -(x1 + x2), 1.0 };

    return { -x1, 1.0, 0.0 };
}

RootGroups groupRoots (std::span<const Root> roots, RootOrder order)
{
    Roots remaining;
    RootGroups groups;

    remaining.assignFrom (roots);
    sortRoots (remaining, order);

    while (!remaining.isEmpty())
    {
        // The root leaves the list before the search, so `partner` is an index into the shortened
        // list. Taking roots from the end reverses them, and with `asFound` the groups stay
        // reversed.
        const auto root = remaining[remaining.size() - 1];
        removeAt (remaining, remaining.size() - 1);

        if (const int partner = findConjugate (remaining, root); partner >= 0)
        {
            groups.add ({ root.real(), std::abs (root.imag()), RootGroup::ComplexPair });
            removeAt (remaining, partner);
        }
        else if (std::abs (root.imag()) <= rootTolerance)
        {
            groups.add ({ root.real(), 0.0, RootGroup::SingleReal });
        }
        else
        {
            throwUnpaired (root);
        }
    }

    sortRoots (groups, order);
    return groups;
}

// Every index it uses lies inside the groups, so the checks that would throw never fail.
// NOLINTNEXTLINE(bugprone-exception-escape)
void pairSingleRoots (RootGroups& groups, RootOrder order, RealPairing pairing) noexcept
{
    for (int i = 0; i < groups.size(); ++i)
    {
        int partner = -1;

        // `outermost` keeps overwriting the partner and ends at the last single root, `neighbours`
        // keeps the first one found. Sorted roots 1, 2, 3, 4 give (1, 4) and (2, 3), or (1, 2) and
        // (3, 4). An odd count leaves one single.
        for (int j = i + 1; j < groups.size(); ++j)
            if (groups[j].kind == RootGroup::SingleReal && (partner < 0 || pairing == RealPairing::outermost))
                partner = j;

        if (groups[i].kind == RootGroup::SingleReal && partner >= 0)
        {
            groups[i] = { groups[i].x1, groups[partner].x1, RootGroup::RealPair };
            // The partner lies behind i, so removing it does not move the group just written.
            removeAt (groups, partner);
        }
    }

    // Merging moves a group's centre, so the earlier order may no longer hold.
    sortRoots (groups, order);
}

SectionCascade Factorisation::toCascade() const
{
    if (sections.isEmpty())
        return { FilterSection::constant (std::abs (gain)) };

    // A fractional power needs a non-negative base. A gain of 8 over three sections puts 2 into
    // each.
    const double g = std::pow (std::abs (gain), 1.0 / sections.size());
    SectionCascade cascade;

    for (const auto& [n, d] : sections)
    {
        // Two coefficients are enough only if neither side has an s² term; otherwise both get
        // three, which keeps the counts equal.
        if (n[2] != 0.0 || d[2] != 0.0)
            cascade.append ({ { g * n[2], g * n[1], g * n[0] }, { d[2], d[1], d[0] } });
        else
            cascade.append ({ { g * n[1], g * n[0] }, { d[1], d[0] } });
    }

    return cascade;
}

Factorisation factorRational (std::span<const double> numerator, std::span<const double> denominator, RootOrder order,
                              RealPairing pairing)
{
    // Trimming comes first because `back()` must be the leading coefficient. The factors are
    // monic, so the ratio of the leading coefficients carries the whole gain.
    numerator = withoutZeroPowers (numerator);
    denominator = withoutZeroPowers (denominator);
    return { numerator.back() / denominator.back(), pairZerosWithPoles (rootGroupsOf (numerator, order, pairing),
                                                                        rootGroupsOf (denominator, order, pairing)) };
}

SectionCascade polynomialsToCascade (std::span<const double> numerator, std::span<const double> denominator,
                                     RealPairing pairing)
{
    if (numerator.size() <= SmallPoly::capacity)
        return { FilterSection::fromRanges (numerator, denominator, FilterDomain::analog) };

    // Has to precede the copies, which would otherwise write past the arrays.
    requireCapacity (int (std::max (numerator.size(), denominator.size())) - 1, maxPolynomialDegree);

    // Powers above the given degree stay 0 and are trimmed in `factorRational`.
    std::array<double, maxPolynomialDegree + 1> n {}, d {};
    std::ranges::reverse_copy (numerator, n.begin());
    std::ranges::reverse_copy (denominator, d.begin());

    auto cascade = factorRational (n, d, RootOrder::byRealPart, pairing).toCascade();
    cascade.normalise();
    return cascade;
}
} // namespace dsp1d::FilterDesign
