#pragma once

#include "eq/bands/BandParams.h"
#include "eq/stages/MidSideBlendStage.h"

#include <atomic>

namespace dsp1d
{
/** The pair of channels that a band works on, by its "Stereo Placement": left and right, or mid and side. A change
    between the two pairs is blended over 9 ms. "Speakers Type" is kept with the placement but changes nothing.

    Audio thread, but for getPlacement().
*/
class StereoPlacement
{
public:
    explicit StereoPlacement (const BandParams&) noexcept;

    const AParam::Ptr& getSpeakersTypeParam() const noexcept { return speakersType; }
    const AParam::Ptr& getPlacementParam() const noexcept { return placementParam; }

    void prepare (double sampleRate) noexcept { matrix.prepare (sampleRate); }

    /** The next block starts in the pair of its placement, without a blend. */
    void snap() noexcept { matrix.reset(); }

    /** Converts a stereo block in place to the pair of the present placement, and returns it for the band to filter.
        Any other block is returned as it is, and end() then leaves it alone.
    */
    AudioBufferView<double> begin (AudioBufferView<double> io) noexcept;

    /** Converts the block given to begin() back to left and right. */
    void end() noexcept;

    /** As the last begin() found it. */
    ChannelMode::Id getPlacement() const noexcept { return placement; }

private:
    const AParam::Ptr speakersType, placementParam;
    std::atomic<ChannelMode::Id> placement { ChannelMode::stereo };
    MidSideBlendStage matrix;
    AudioBufferView<double> converted;
};
} // namespace dsp1d
