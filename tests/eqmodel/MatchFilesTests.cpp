#include "eqmodel/match/MatchFiles.h"
#include "framework/wav/WavFile.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <limits>

namespace
{
constexpr int numBins = 2049;

/** A reference file whose bins are all -20 dB but one. */
juce::File referenceWith (const test::TemporaryFolder& folder, float db)
{
    dsp1d::ABuffer<float> bins (1, numBins);
    std::ranges::fill (bins.view().rowSpan (0), -20.0f);
    bins.view().rowSpan (0)[1000] = db;

    const auto file = folder.file ("level.ref_preset");
    dsp1d::writeWavFile (file, bins.view(), 48000.0, 32);
    return file;
}
} // namespace

// Where the matcher turns the levels into gains, 2 to the power of the exponent must be a normal float.
TEST (ReferenceFile, TakesOnlyLevelsThatHaveAGain)
{
    const test::TemporaryFolder folder;

    for (const auto& [db, isTaken] : { std::pair { -758.0f, true },
                                       { 764.0f, true },
                                       { -300.0f, true },
                                       { -760.0f, false },
                                       { 766.0f, false },
                                       { std::numeric_limits<float>::quiet_NaN(), false },
                                       { std::numeric_limits<float>::infinity(), false } })
    {
        const auto file = referenceWith (folder, db);
        bool taken = true;

        try
        {
            EXPECT_EQ (eqmatchui::readReferenceFile (file).db.view().rowSpan (0)[1000], db);
        }
        catch (...)
        {
            taken = false;
        }

        EXPECT_EQ (taken, isTaken) << db;
    }
}
