#pragma once

#include "dsp/buffers/ABuffer.h"
#include "eq/bands/StereoPlacement.h"
#include "eq/stages/PlacementPanner.h"

#include <array>

namespace dsp1d
{
/** Places a band in the stereo image. "Stereo Placement" chooses the pair of channels that the band works on, left and
    right or mid and side. The band's change to each is then weighted, by the placement or by "Pan/Width".

    A block that is not stereo is left to the band alone. Audio thread, but for channelWeights().
*/
class PanWidthStage
{
public:
    /** `work` has room for a block, and is used only between beginBand() and endBand(). */
    PanWidthStage (const BandParams&, ABuffer<double>& work) noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Returns the block that the band is to filter in place. */
    AudioBufferView<double> beginBand (AudioBufferView<double> io);

    /** Brings the band's change into the block given to beginBand(). */
    void endBand() noexcept;

    /** How much of the band each channel of its pair gets, by the parameters as they are now. Any thread. */
    std::array<double, 2> channelWeights() const;

private:
    double panOf (ChannelMode::Id placement) const;

    const BandParams& params;
    ABuffer<double>& workBuffer;
    StereoPlacement placement;
    PlacementPanner panner;
    AudioBufferView<double> block, workCopy;
};
} // namespace dsp1d
