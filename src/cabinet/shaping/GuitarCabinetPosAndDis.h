#pragma once

#include "cabinet/data/BuiltInIR.h"
#include "dsp/math/SampleTime.h"
#include "framework/ir/ImpulseResponse.h"

#include <mutex>
#include <vector>

namespace er3
{
/** Moves the microphone across the speaker ("Position") and away from it ("Distance"), by convolving a cabinet's
    response with a filter from a built-in grid. With both at 0 the response stays as it is.
*/
class GuitarCabinetPosAndDis final : public dsp1d::ImpulseResponse::OfflineProcessor
{
public:
    /** The grid of 11 positions by 11 distances, which all slots share. blend() may be called from several threads at
        once, but not while prepare() runs. */
    class SharedIRs
    {
    public:
        SharedIRs();

        /** A cell is resampled when it is first needed at this rate. */
        void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; }

        /** The bilinear blend of the four cells around a point. Both coordinates run from 0 to 1. */
        dsp1d::ABuffer<float> blend (float position, float distance);

    private:
        static constexpr int stepsPerAxis = 11;

        View cell (int positionStep, int distanceStep);

        std::vector<BuiltInIR> cells;
        std::mutex resampling;
        double sampleRate = dsp1d::defaultSampleRate;
    };

    /** The grid must outlive the processor, and be prepared for the processing rate. */
    explicit GuitarCabinetPosAndDis (SharedIRs&);

    dsp1d::ParamList params() const override { return { position, distance }; }

private:
    dsp1d::ABuffer<float> process (View input, float sampleRate, float rawRate) override;

    const dsp1d::AParam::Ptr position, distance;
    SharedIRs& grid;
};
} // namespace er3
