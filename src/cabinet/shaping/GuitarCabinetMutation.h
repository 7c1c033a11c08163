#pragma once

#include "cabinet/data/BuiltInIR.h"
#include "dsp/math/SampleTime.h"
#include "framework/ir/ImpulseResponse.h"

#include <mutex>
#include <vector>

namespace er3
{
/** Colours a cabinet's response by convolving it with the built-in filter that "Mutations" picks. */
class GuitarCabinetMutation final : public dsp1d::ImpulseResponse::OfflineProcessor
{
public:
    /** The default, in the middle of the knob, which leaves the response as it is. */
    static constexpr int noMutation = 15;

    /** The 31 filters, which all slots share. getIR() may be called from several threads at once, but not while
        prepare() runs. */
    class SharedIRs
    {
    public:
        SharedIRs();

        /** A filter is resampled when it is first needed at this rate. */
        void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; }

        const juce::StringArray& getLabels() const noexcept { return labels; }

        /** The index is clamped to the list. */
        dsp1d::ABuffer<float> getIR (int index);

    private:
        juce::StringArray labels;
        std::vector<BuiltInIR> filters;
        std::mutex resampling;
        double sampleRate = dsp1d::defaultSampleRate;
    };

    /** The filters must outlive the processor, and be prepared for the processing rate. */
    explicit GuitarCabinetMutation (SharedIRs&);

    dsp1d::ParamList params() const override { return { choice }; }

private:
    dsp1d::ABuffer<float> process (View input, float sampleRate, float rawRate) override;

    const dsp1d::AParam::Ptr choice;
    SharedIRs& mutations;
};
} // namespace er3
