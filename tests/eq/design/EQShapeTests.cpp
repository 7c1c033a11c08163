/*
 * Pins down the rules that belong to each filter type: which controls it has, how its slope is
 * mapped and shown, and what becomes of its Q. The expected sets hold numeric ids, so renumbering
 * the types breaks these tests even if the behaviour stays the same. No filter is designed here.
 */
#include "eq/design/EQShape.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace dsp1d::EQShape
{
namespace
{
using enum EQFilterType;

// Accepts any callable that takes a type, including a negated function or a lambda. Reserved ids
// and `flatGain` are outside the loop, so they need checks of their own.
std::set<int> namedIdsWhere (auto condition)
{
    std::set<int> ids;

    for (int id = 0; id < numNamedFilterTypes; ++id)
        if (condition (EQFilterType (id)))
            ids.insert (id);

    return ids;
}

TEST (EQShape, KnowsEachShapesControls)
{
    using Ids = std::set<int>;
    EXPECT_EQ (namedIdsWhere (hasSlope), (Ids { 0, 1, 2, 3, 4, 5, 6, 7, 43, 44 }));
    EXPECT_EQ (namedIdsWhere (slopeIsPercent), (Ids { 9, 34 }));
    EXPECT_EQ (namedIdsWhere (hasQ),
               (Ids { 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 14, 15, 21, 22, 27, 29, 30, 31, 35, 37, 38, 43, 44, 45 }));
    EXPECT_EQ (namedIdsWhere (std::not_fn (hasGain)), (Ids { 0, 1, 2, 6, 11, 18, 19, 24, 25, 32, 33, 41, 42, 43, 44 }));
    // Lists the types for which the two kinds of makeup disagree; for the other named ones they
    // give the same answer.
    EXPECT_EQ (namedIdsWhere ([] (auto type) { return inMixMakeup (type) != inAnalogMakeup (type); }),
               (Ids { 45, 46 }));

    EXPECT_STREQ (typeName (blueHigh), "Blue High");
    EXPECT_STREQ (typeName (lastReserved), "Reserved");
    EXPECT_TRUE (hasSlope (lastReserved) && hasQ (lastReserved) && hasGain (lastReserved));
    EXPECT_TRUE (!hasGain (flatGain) && inAnalogMakeup (flatGain) && !inMixMakeup (flatGain));
}

TEST (EQShape, SlopeControlMapsBothWays)
{
    // The mapping is not linear and depends on the type. On a bell, slopes from 2 to 4 take the
    // first half of the travel and 4 to 16 the second, while a low-pass reaches 2 only at the
    // middle.
    const std::tuple<EQFilterType, double, double> cases[] { { lowPass, 2, 0.5 },     { lowPass, 5, 0.625 },
                                                             { bell, 2, 0 },          { bell, 4, 0.5 },
                                                             { lowShelf, 2.5, 0.25 }, { firstReserved, 6, 0.625 },
                                                             { notch, 12, 0.875 },    { flatTop, 0.3, 0.3 } };

    for (const auto& [type, slope, position] : cases)
    {
        EXPECT_DOUBLE_EQ (slopeToNormalised (type, slope), position) << typeName (type);
        EXPECT_DOUBLE_EQ (normalisedToSlope (type, position), slope) << typeName (type);
    }

    // Values outside the range are clamped: a bell starts at slope 2, and positions past 1 give
    // 16.
    EXPECT_EQ (slopeToNormalised (bell, 0.5), 0.0);
    EXPECT_EQ (normalisedToSlope (bell, 1.5), 16.0);
}

TEST (EQShape, ShowsAndReadsSlopes)
{
    EXPECT_EQ (slopeText (bell, 2).value + slopeText (bell, 2).unit, "12.0dB/oct");
    EXPECT_EQ (slopeText (flatTop, 0.5).value + slopeText (flatTop, 0.5).unit, "50.0%");
    // Text is read in decibels per octave at 6 per order, so 27 gives 4.5. Below, "3" would be
    // half an order and rises to the shelf's minimum of 1, 150 percent stops at 1, and text that
    // is not a number gives 2.
    EXPECT_EQ (slopeFromText (highPass, "27 dB/oct"), 4.5);
    EXPECT_EQ (slopeFromText (eHp, "48"), 2.0);
    EXPECT_EQ (slopeFromText (lowShelf, "3"), 1.0);
    EXPECT_EQ (slopeFromText (vtLs, "150"), 1.0);
    EXPECT_EQ (slopeFromText (bell, "nan"), 2.0);
}

TEST (EQShape, CarriesQOverToANewShape)
{
    // The columns are old type, new type, old Q and expected Q. A sword counts half the Q of a
    // flat top or bell, so 20 becomes 10 and 10 goes back to 20.
    const std::tuple<EQFilterType, EQFilterType, double, double> cases[] {
        { bell, highShelf, 7, 7 },  { bell, eHp, 7, 1 },        { bell, blueLow, 7, 1 },    { bell, bell250, 1, 4.607 },
        { flatTop, sword, 20, 10 }, { sword, bell, 10, 20 },    { vtHmf, notch, 7, 1.289 }, { lowShelf, eLmf, 7, 1 },
        { gLmf, bell, 1, 0.334 },   { bell, britnBell, 5, 40 },
    };

    // `convertQ` takes the new type first, the reverse of the table's order.
    for (const auto& [from, to, q, expected] : cases)
        EXPECT_NEAR (convertQ (to, from, q), expected, 1e-3) << typeName (from) << " to " << typeName (to);
}

TEST (EQShape, NamesTheFilterThatIsolatesABand)
{
    using Ids = std::set<int>;
    // Collects the named types whose isolating filter is of the given type, probed at 1000 Hz and
    // Q 2. The three sets below do not overlap, and ids in none of them get some other filter.
    const auto regionIs = [] (EQFilterType region)
    { return namedIdsWhere ([=] (auto type) { return regionFilterFor (type, 1000, 2).type == region; }); };
    EXPECT_EQ (regionIs (lowPass), (Ids { 1, 4, 11, 12, 19, 20, 25, 26, 29, 32, 34, 39, 42, 43 }));
    EXPECT_EQ (regionIs (highPass), (Ids { 0, 5, 17, 18, 23, 24, 28, 31, 33, 36, 40, 41, 44, 46 }));
    EXPECT_EQ (regionIs (flatGain), (Ids { 7, 8 }));

    // The isolating Q stops at 40. From Q 2 the next case gives 5, and the same factor of 2.5
    // would take 39 to 97.5.
    EXPECT_EQ (regionFilterFor (bell, 1000, 39).q, 40.0);
    EXPECT_EQ (regionFilterFor (firstReserved, 1000, 2).q, 5.0);
    EXPECT_EQ (regionFilterFor (highPass, 1000, 9).q, 1.0);
    EXPECT_NEAR (regionFilterFor (ls250, 5, 1).frequency, 27.27, 0.01);
    EXPECT_EQ (regionFilterFor (hs250, 50, 1).frequency, 10.0);
}
} // namespace
} // namespace dsp1d::EQShape
