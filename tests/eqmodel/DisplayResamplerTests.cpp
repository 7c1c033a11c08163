/*
 * Checks how levels held per frequency bin become levels per display point. Each bin of the input
 * ramp holds its own index, so a resampled point reads directly as a fractional bin number.
 */
#include "eqmodel/match/DisplayResampler.h"

#include <gmock/gmock.h>

#include <numeric>

namespace
{
class DisplayResampler : public testing::Test
{
protected:
    static constexpr float untouched = 7.0f, fill = -1000.0f;

    /** Each bin holds its own number. */
    std::vector<float> resampledRamp() const
    {
        std::vector<float> bins (2049), points (1024, untouched);
        std::iota (bins.begin(), bins.end(), 0.0f);
        resampler.resample (bins, points, fill);
        return points;
    }

    // Stays above the resampler, whose initialiser takes it: members are built in the order they
    // are declared.
    dsp1d::FreqAxis axis;
    eqmatchui::DisplayResampler resampler { 2049, 1024, axis };
};
} // namespace

TEST_F (DisplayResampler, DoesNothingUntilItHasMarginsWithRoomBetweenThem)
{
    resampler.setSampleRate (48000.0);
    resampler.setMargins (40, 20, 20);
    EXPECT_THAT (resampledRamp(), testing::Each (untouched));
}

TEST_F (DisplayResampler, PlacesBinsOnTheAxisAndFillsAboveTheLast)
{
    const auto expectPoints = [this] (float middle, int firstFilled)
    {
        const auto points = resampledRamp();
        EXPECT_NEAR (points[512], middle, 0.01f);
        EXPECT_EQ (std::ranges::find (points, fill) - points.begin(), firstFilled);
        EXPECT_EQ (points.back(), fill);
    };

    // An editor may open before the host has given a rate.
    resampler.setMargins (1473, 20, 20);
    // These numbers fit a rate of 44100 Hz: what falls on bin 46.80 at 48000 Hz then falls on
    // 46.80 * 48000 / 44100 = 50.94.
    expectPoints (50.94f, 972);

    resampler.setSampleRate (48000.0);
    expectPoints (46.80f, 983);

    resampler.setMargins (1000, 20, 20);
    EXPECT_NEAR (resampler.freqToDisplayPosition (22050.0), (std::log (2205.0) / std::log (3000.0) + 0.02) / 1.04,
                 1e-5);
}
