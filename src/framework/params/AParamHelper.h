#pragma once

#include "framework/params/AParam.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace dsp1d
{
/** An `AParam` as the host sees it. Made by `AParam::createHostParameter` and owned by the audio processor. */
class AParamHelper final : public juce::AudioProcessorParameter
{
public:
    explicit AParamHelper (AParam::Ptr paramToExpose) noexcept : param (std::move (paramToExpose)) {}
    ~AParamHelper() override;

    /** Safe on the audio thread. Ignored while the user edits the parameter, for 50 ms after the plug-in set it, and
        for a value that is not a finite number. */
    void setValue (float normalised) override;

    float getValue() const override;
    float getDefaultValue() const override;
    juce::String getName (int maximumLength) const override;
    juce::String getLabel() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalised, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    const AParam::Ptr param;
};
} // namespace dsp1d
