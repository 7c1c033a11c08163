#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>

namespace dsp1d
{
/** Binds MIDI controllers, polyphonic aftertouch and the pitch wheel to parameter indices. Audio thread only, except
    for `setLearnTarget`. */
class MidiParamMap
{
public:
    static constexpr int none = -1;

    struct Change
    {
        int paramIndex;
        float value; ///< 0 to 1.
    };

    MidiParamMap() noexcept { midiMap.fill (none); }

    /** Until this is `none` again, whichever control is moved takes the parameter over. */
    void setLearnTarget (int paramIndex) noexcept { midiLearnTarget = paramIndex; }

    /** True if the message was used up to bind its control to the learn target. */
    bool learn (const juce::MidiMessage& message) noexcept
    {
        const int target = midiLearnTarget;
        const auto control = readControl (message);

        if (target < 0 || !control)
            return false;

        std::replace (midiMap.begin(), midiMap.end(), target, none);
        midiMap[control->source] = target;
        return true;
    }

    /** Empty for a message that is bound to nothing. */
    std::optional<Change> map (const juce::MidiMessage& message) const noexcept
    {
        const auto control = readControl (message);

        if (!control || midiMap[control->source] == none)
            return {};

        return Change { midiMap[control->source], control->value };
    }

private:
    static constexpr std::size_t numControllers = 128, aftertouch = 128, pitchWheel = 129, numSources = 130;

    struct Control
    {
        std::size_t source;
        float value;
    };

    static std::optional<Control> readControl (const juce::MidiMessage& message) noexcept
    {
        if (message.isController())
            return Control { static_cast<std::size_t> (message.getControllerNumber()) % numControllers,
                             static_cast<float> (message.getControllerValue()) / 127.0f };

        if (message.isAftertouch())
            return Control { aftertouch, static_cast<float> (message.getAfterTouchValue()) / 127.0f };

        if (message.isPitchWheel())
            return Control { pitchWheel, static_cast<float> (message.getPitchWheelValue()) / 16383.0f };

        return {};
    }

    std::array<int, numSources> midiMap;
    std::atomic<int> midiLearnTarget { none };
};
} // namespace dsp1d
