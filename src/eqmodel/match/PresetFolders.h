#pragma once

#include "eqmodel/match/VMGuts.h"
#include "framework/plugin/APlugin.h"
#include "gui/presets/PresetController.h"

#include <optional>

namespace eqmatchui
{
struct StoredSpectrum;

/** Makes every change that the tone-matching panels ask for, each as one undo step, and keeps the three preset lists
    that name where the target, the source and the matched state came from.

    Message thread, except for the two state functions. Nothing throws, and a load or save that fails changes nothing.
*/
class PresetFolders
{
public:
    using Plugin = dsp1d::APlugin<double, 1>;

    static constexpr double lowestThresholdHz = 20.0, highestThresholdHz = 22050.0;

    /** A drag or a run of wheel turns on one parameter, inside a host gesture. */
    class ParamGesture
    {
    public:
        ParamGesture (PresetFolders&, MatcherParam);
        ~ParamGesture();

        void setNormalised (double value) { param.setNormalised (value); }
        void setThreshold (double hz) { owner.setThreshold (type, hz); }
        bool hasChangedValue() const noexcept { return param.getNormalised() != startValue; }

        const MatcherParam type;
        bool cancelled = false; ///< Finishing then takes the change back.

    private:
        PresetFolders& owner;
        dsp1d::AParam& param;
        const double startValue;

        JUCE_DECLARE_NON_COPYABLE (ParamGesture)
    };

    PresetFolders (Plugin&, VMGuts&, const juce::File& referenceFolder, const juce::File& matchedStateFolder);

    agui::PresetController& referenceController (Side side) noexcept
    {
        return side == Side::target ? targetList : sourceList;
    }
    agui::PresetController& matchedStateController() noexcept { return matchedStateList; }

    //==============================================================================
    // Parameters. An edit that leaves the value as it was makes no undo step.

    /** Finishes the gesture that is open: there is never more than one. */
    ParamGesture& beginParamGesture (MatcherParam);

    /** Null unless the open gesture is on this parameter. Another control may have taken over since it began. */
    ParamGesture* currentParamGesture (MatcherParam) noexcept;

    /** Leaves a gesture on another parameter open. */
    void finishParamGesture (MatcherParam);
    void finishParamGesture();

    /** Each is a whole gesture. The thresholds stay an octave apart. */
    void setParamValue (MatcherParam, double value);
    void setParamBool (MatcherParam, bool on);
    void setThresholdInGesture (MatcherParam, double hz);

    //==============================================================================
    // Spectra.

    /** Starts a capture, or with `idle` ends that of `side` and keeps the result. */
    void setCaptureState (CaptureState, Side side);
    void clearSide (Side);

    bool saveReferenceSpectrum (const juce::File&, Side);
    bool loadReferenceSpectrumFile (const juce::File&, Side);
    bool saveMatchedState (const juce::File&);
    bool loadMatchedState (const juce::File&);

    /** Analyses a ".wav" file, and takes any other as a reference file. A failure shows a warning. */
    void loadDroppedFile (Side, const juce::File&);

    //==============================================================================
    /** The lists' current presets. Under the edit lock. A missing member leaves its list alone. */
    dsp1d::APropertySet getState() const;
    void setState (const dsp1d::APropertySet&);

    /** True for a state of the shape that getState() gives, with each list's state whole. */
    static bool isWholeState (const dsp1d::APropertySet&);

private:
    void setThreshold (MatcherParam, double hz);
    void forgetSpectrum (Side);
    void install (Side, const StoredSpectrum&);
    void analyseAudioFile (Side, const juce::File&);
    void markCaptured (Side);
    void commitSideChange (Side, const juce::File& origin);
    void setDataFlag();

    Plugin& plugin;
    VMGuts& viewModel;
    er3::EQMatcher& matcher;
    agui::PresetController targetList, sourceList, matchedStateList;
    std::optional<ParamGesture> gesture;
};
} // namespace eqmatchui
