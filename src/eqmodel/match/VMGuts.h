#pragma once

#include "app/settings/EQMatchSettings.h"
#include "dsp/display/SpectrumDisplayKernel.h"
#include "eqmodel/match/DisplayResampler.h"
#include "eqmodel/match/Side.h"

#include <juce_graphics/juce_graphics.h>

#include <bitset>

namespace eqmatchui
{
/** The view model of the tone-matching panels: the matcher's three curves as display points, and the analyser of its
    output. The processor owns it, so it outlives every editor.

    Settings and drag flags belong to the message thread. Whatever is `noexcept` apart from those, and the functions
    that only try the lock, are also for the render thread.
*/
class VMGuts final : private er3::EQMatcher::Listener
{
public:
    static constexpr int numPoints = 1024;
    static constexpr float spectrumRangeDb = 140.0f;

    /** Levels in dB, evenly spread over the width of the spectrum panel. */
    using Points = std::array<float, numPoints>;

    /** The lock guards the curves. It is taken after the plug-in's edit lock, if at all. */
    VMGuts (er3::EQMatcher&, Settings&, juce::ReadWriteLock&);

    /** Any thread: waits for the matcher's call to this model that runs on another thread. */
    ~VMGuts() override;

    er3::EQMatcher& matcher() const noexcept { return observed; }
    dsp1d::AParam& param (MatcherParam type) const noexcept { return matcherParam (observed, type); }
    Settings& settings() const noexcept { return section; }
    juce::Colour sideColour (Side) const;

    //==============================================================================
    // The processor's side.

    /** On whichever thread prepares the plug-in. */
    void setSampleRate (double newRate, int numChannels);
    double sampleRate() const noexcept { return rate; }

    /** The audio thread feeds it the matcher's output. */
    dsp1d::SpectrumDisplayKernel& spectrumKernel() noexcept { return output; }
    void resetSpectrum() { output.reset(); }

    //==============================================================================
    // The matcher's state.

    bool hasData (Side side) const noexcept
    {
        return side == Side::target ? observed.hasTarget() : observed.hasSource();
    }
    bool isCapturing (Side side) const noexcept { return observed.getCaptureState() == captureStateOf (side); }
    bool isCapturingAny() const noexcept { return observed.getCaptureState() != CaptureState::idle; }

    /** One row of the matcher's bins, in dB. */
    dsp1d::ABuffer<float> sideSpectrum (Side) const;

    /** Throws as `dsp1d::writeWavFile` does. */
    void saveSideSpectrum (const juce::File&, Side) const;

    //==============================================================================
    // The axis, which never changes, and the curves on it.

    const dsp1d::FreqAxis& freqAxis() const noexcept { return axis; }
    float freqToPosition (double hz, bool clamp) const noexcept { return float (axis.freqToPosition (hz, clamp)); }
    float positionToFreq (float position, bool clamp) const noexcept
    {
        return float (axis.positionToFreq (position, clamp));
    }

    /** Where the axis lies in the spectrum panel, in pixels. The curves are all zeros until this is known. */
    void setMargins (int width, int left, int right);

    /** How many of a curve's points lie below 22050 Hz. */
    float numAudiblePoints() const noexcept { return audiblePoints; }

    /** Each changes whenever its curve may have, and starts at 1. Every panel keeps the count it last drew, so one
        counter for each curve serves all of them. */
    int sideChangeCounter (Side side) const noexcept { return stateOf (curveOf (side)).changes; }
    int matchedChangeCounter() const noexcept { return stateOf (Curve::matched).changes; }

    /** False, and nothing is copied, while the lock is busy. */
    bool tryCopySideCurve (Side side, Points& destination) const { return tryCopy (curveOf (side), destination); }
    bool tryCopyMatchedCurve (Points& destination) const { return tryCopy (Curve::matched, destination); }

    /** Each takes the matcher's curve anew. */
    void refreshTargetCurve();
    void refreshSourceCurve();
    void refreshMatchedCurve();

    /** Takes the growing spectrum of the side being captured, if there is one and the lock is free. */
    void tryRefreshCapturingCurve();

    //==============================================================================
    // A knob that is being dragged ignores changes of its parameter.

    void setKnobDragFlag (MatcherParam type) { knobDragFlags.set (std::size_t (type)); }
    void clearKnobDragFlag (MatcherParam type) { knobDragFlags.reset (std::size_t (type)); }
    bool knobDragFlag (MatcherParam type) const { return knobDragFlags.test (std::size_t (type)); }

private:
    enum class Curve
    {
        target = 0,
        source = 1,
        matched = 2
    };

    struct CurveState
    {
        Points points {};
        std::atomic<int> changes { 1 };
    };

    static constexpr Curve curveOf (Side side) noexcept { return side == Side::target ? Curve::target : Curve::source; }
    const CurveState& stateOf (Curve curve) const noexcept { return curves[std::size_t (curve)]; }
    bool tryCopy (Curve, Points& destination) const;

    void matcherChanged (er3::EQMatcher&) override;
    void refreshCurves();

    void refreshSideCurve (Side);

    // Under the write lock.
    void copySideCurve (Side);
    void store (Curve, const dsp1d::ABuffer<float>& bins, float fill);

    er3::EQMatcher& observed;
    Settings& section;
    juce::ReadWriteLock& lock;
    dsp1d::SpectrumDisplayKernel output;
    const dsp1d::FreqAxis axis;
    std::atomic<double> rate { dsp1d::defaultSampleRate };
    std::atomic<float> audiblePoints { numPoints };
    std::bitset<er3::EQMatcher::numParams> knobDragFlags;

    // Guarded by the lock.
    DisplayResampler resampler { er3::EQMatcher::numBins, numPoints, axis };
    std::array<CurveState, 3> curves;
    dsp1d::ABuffer<float> sideBins { 1, er3::EQMatcher::numBins };
};
} // namespace eqmatchui
