#pragma once

#include "core/messaging/MessageAsync.h"
#include "dsp/display/DbAxis.h"
#include "dsp/display/FreqAxis.h"
#include "dsp/display/SpectrumDisplayKernel.h"
#include "eqmodel/eq/BandHandle.h"
#include "eqmodel/eq/ModifierState.h"
#include "framework/plugin/APlugin.h"
#include "gui/animation/AnimationTicker.h"

#include <span>

namespace equi
{
template <typename Sample, int numMainBuses>
class ViewModel;

using EqViewModel = ViewModel<double, 1>;

/** All that the EQ editor knows besides parameter values: the selection, the axes, the analysers, and the handles and
    curves as they lie on the plot. The processor owns it, so it outlives every editor.

    A "position" runs from 0 to 1 across or up the plot. Changes belong to the message thread, where listeners are
    called. The render thread may call whatever is const and does not read the settings.
*/
template <>
class ViewModel<double, 1> final : private dsp1d::APlugin<double, 1>::APluginChangeListener,
                                   private unst::SettingsBase::Listener,
                                   private dsp1d::AParam::Listener
{
public:
    using Plugin = dsp1d::APlugin<double, 1>;

    /** Follows one view model. Either may be destroyed first. */
    class Listener
    {
    public:
        Listener() = default;
        virtual ~Listener();

        virtual void selectionChanged() {}
        virtual void editFlagChanged() {}
        virtual void usedBandsChanged() {}

    private:
        friend class ViewModel;
        ViewModel* followed = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Listener)
    };

    struct GridLine
    {
        float db, position;
    };

    using Curve = std::vector<float>;
    using Positions = std::span<const float>;

    /** The lock guards what the render thread reads. Nothing is called while it is held. */
    ViewModel (Plugin&, dsp1d::ZEQKernel&, Settings&, juce::ReadWriteLock&);
    ~ViewModel() override;

    /** Starts to follow the bands. Call it once, when the plug-in has all its parameters. */
    void listenToBandUsedParams();

    /** Listeners are called in the order they were added. False if this one follows a view model already. */
    bool addListener (Listener*);

    Plugin& plugin() const noexcept { return owner; }
    dsp1d::ZEQKernel& kernel() const noexcept { return eq; }
    Settings& settings() const noexcept { return section; }
    const dsp1d::BandParams& bandParams (int band) const noexcept { return eq.getBand (band).getParams(); }

    /** Those whose "Used" is on, in order. */
    BandList usedBands() const;

    /** Half transparent. Any number has one. */
    juce::Colour bandColour (int band) const;

    /** True until the first edit that makes an undo step. */
    bool editFlag() const noexcept { return unedited; }
    void setEditFlag (bool value, bool notify);

    //==============================================================================
    // The analysers before and after the EQ, which the audio thread feeds.

    dsp1d::SpectrumDisplayKernel& inputSpectrum() noexcept { return input; }
    dsp1d::SpectrumDisplayKernel& outputSpectrum() noexcept { return output; }

    /** How far below 0 dB the foot of the spectrum plot lies: the setting, or its default where that has no height.
        Message thread. The analysers take their resolution, speed, range and tilt from the settings as they change. */
    float spectrumRange() const;

    /** On whichever thread prepares the plug-in. */
    void prepareSpectra (double sampleRate, int numChannels);
    void resetSpectra();

    //==============================================================================
    // Selection. Those that return a bool say whether anything changed, except for the toggle, which gives the state.

    bool isSelected (int band) const;
    bool selectBand (int band) { return setBandSelected (band, true); }
    bool deselectBand (int band) { return setBandSelected (band, false); }
    bool setBandSelected (int band, bool selected) { return setBandsSelected ({ band }, selected); }
    bool setBandsSelected (const BandList&, bool selected);
    bool toggleBandSelected (int band);

    /** Notifies even if nothing was selected. */
    void clearSelection();

    void selectOnly (const BandList& listed)
    {
        clearSelection();
        setBandsSelected (listed, true);
    }

    /** In the order in which they were selected. */
    BandList selectedBands() const;
    int lastSelected() const;

    /** Fades to 1 when the band is selected, and back to 0 when it is no longer. */
    float bandHighlight (int band) const;

    //==============================================================================
    // What a drag of the selection moves.

    KeyList dragKeysX() const { return keysOf (selectedBands(), { BandListIndex::frequency }); }
    KeyList dragKeysY (const ModifierState&) const;

    /** The gain if the band has one, or else Q. */
    BandListIndex verticalKey (int band) const;

    //==============================================================================
    // Axes.

    dsp1d::FreqAxis freqAxis() const;
    void setFreqAxis (const dsp1d::FreqAxis&);

    /** The setting, in whole decibels. The axis takes the nearest of `eqRanges`. */
    int eqRange() const;
    void setEqRangeIndex (int id);
    std::vector<GridLine> dbGridLines() const;

    float freqToPosition (float hz, bool clamp) const { return float (freqAxis().freqToPosition (hz, clamp)); }
    float positionToFreq (float position, bool clamp) const
    {
        return float (freqAxis().positionToFreq (position, clamp));
    }

    /** A level is in decibels, or else a factor. */
    float levelToPosition (float level, bool inDb, bool clamp) const;
    float positionToLevel (float position, bool inDb, bool clamp) const;

    /** Frequency and gain lie on their axes, and Q on the gain's as if it were a factor. Others are normalised. */
    float valueToDisplay (BandParamKey, float value, bool clamp) const;
    float displayToValue (BandParamKey, float position, bool clamp) const;

    /** The value, unless the band's handle stays on the centre line: then the Q that lies there, or NaN. */
    float verticalValueForDisplay (int band, float value) const;
    float verticalValueOrNaN (int band, float value) const;

    /** The -3 dB points of a band-pass. */
    float lowerBandEdgePosition (float hz, float q) const;
    float upperBandEdgePosition (float hz, float q) const;

    //==============================================================================
    // Handles.

    BandHandle bandHandle (int band) const;

    /** The nearest used band whose handle is within the radius, or whose tab is under the point. All is in pixels, from
        the top left of the plot. A radius of NaN has no limit. */
    BandHit hitTestBand (juce::Point<float> point, int plotWidth, int plotHeight, float radius) const;

    EQFilterType defaultTypeForFreq (float hz) const;
    EQFilterType defaultDragTypeForFreq (float hz) const;

    //==============================================================================
    // Curves: a vertical position for each of the horizontal ones, or for each of the grid's if none are given.

    void setXGrid (Positions, bool clamp);

    Curve bandResponse (int band, bool clamp, Positions = {}) const;
    Curve bandDynamicAboveResponse (int band, bool clamp, Positions = {}) const;
    Curve bandDynamicBelowResponse (int band, bool clamp, Positions = {}) const;

    /** Empty if that channel has no curve of its own. Dynamic bands stand still while the host sends no audio. */
    Curve totalResponse (bool clamp, dsp1d::ChannelPick, Positions = {}) const;

    /** These change whenever the static curve of that band, or of any band, may have. */
    unsigned curveRevision (int band) const noexcept { return sharedRevision + stateOf (band).revision; }
    unsigned curveRevision() const noexcept { return anyRevision; }

private:
    static constexpr int numColours = 32;

    struct BandState
    {
        const ProgLite::Ptr fadeIn { new ProgLite }, fadeOut { new ProgLite };
        std::atomic<unsigned> revision { 0 };
        bool knownAsUsed = false;
    };

    void undone() override { deselectUnusedBands(); }
    void redone() override { deselectUnusedBands(); }
    void keyChanged (int key) override;
    void parameterChanged (dsp1d::AParam*) override;

    const BandState& stateOf (int band) const noexcept { return bands[std::size_t (band)]; }
    dsp1d::DbAxis dbAxis() const;
    void notify (void (Listener::*callback)());
    bool changeSelection (const BandList&, bool selected);
    void deselectUnusedBands();
    void bandUseChanged (int band);
    void rebuildDbGrid();
    void applySpectrumSettings();
    void readBandColour (int index);
    void markCurvesChanged (std::atomic<unsigned>& revision) noexcept;

    template <typename Multiply>
    Curve response (bool clamp, Positions, Multiply) const;

    template <typename Method>
    Curve bandCurve (int band, bool clamp, Positions, Method) const;

    Plugin& owner;
    dsp1d::ZEQKernel& eq;
    Settings& section;
    juce::ReadWriteLock& lock;

    // Guarded by the lock.
    dsp1d::FreqAxis frequencies;
    dsp1d::DbAxis levels;
    BandList selection;
    std::vector<GridLine> dbGrid;
    std::vector<float> xGrid;
    std::array<juce::Colour, numColours> colours;

    std::vector<BandState> bands;
    std::atomic<unsigned> sharedRevision { 0 }, anyRevision { 0 };
    std::vector<Listener*> listeners;
    bool unedited = true;
    dsp1d::SpectrumDisplayKernel input, output;
    miniwl::MessageAsync messageThread;
};

/** Selects the bands whose handles lie in a rectangle, while that is being dragged out. */
class RubberBandSelection
{
public:
    /** An additive one inverts, inside the rectangle, the selection that it finds now. */
    RubberBandSelection (EqViewModel& model, bool additive)
        : viewModel (model), initial (additive ? model.selectedBands() : BandList())
    {}

    /** The rectangle is in positions, so its y is its lower edge. */
    void update (juce::Rectangle<float> area);

private:
    EqViewModel& viewModel;
    const BandList initial;
};
} // namespace equi
