#pragma once

#include "eqmodel/eq/ViewModel.h"
#include "framework/state/APropertySet.h"

#include <map>
#include <optional>

namespace equi
{
/** Makes every change that the EQ editor asks for, each as one undo step. Message thread.

    A drag or a run of wheel turns is an `Edit`: it holds a host gesture open on every parameter that it may move, and
    moves them relative to the values they had at its start. At most one is open.
*/
class EditController
{
public:
    using Placement = dsp1d::ChannelMode::Id;

    /** What opened an edit, or moved it last. */
    enum class Source
    {
        none = 0,
        drag = 1,
        wheel = 2
    };

    /** Keys that it does not cover are skipped, and a result that is not a number is not applied. */
    class Edit
    {
    public:
        /** Begins the gestures, which end with the edit. */
        Edit (EqViewModel&, Source openedBy, const KeyList&);
        ~Edit();

        bool coversKeys (const KeyList&) const;

        /** Later offsets count from the values as they are now. */
        void refreshStartValues();

        /** Adds to the positions on the plot, or else to the normalised values. A slope is always normalised. */
        void shiftBy (Source, const KeyList&, float delta, bool inDisplayUnits);

        /** Adds to the normalised values, and subtracts from a slope. Each key cuts `delta` down to what it could
            take, so that turning back from a limit works at once. */
        void dragBy (Source, const KeyList&, float& delta);

        /** Scales the distances from the 0 dB line by the factor that moves the anchor up by `delta`.
            An anchor on the line shifts them instead. */
        void scaleBy (Source, const KeyList&, BandParamKey anchor, float delta);

        const Source id;
        Source lastMode = Source::none;
        bool cancelled = false; ///< Closing then takes the changes back.
        ModifierState modifiers;

    private:
        /** Normalised for a slope, whose meaning depends on the band's type. */
        using RealValue = float;

        template <typename Move>
        void moveEach (Source, const KeyList&, Move);

        float scaled (BandParamKey, float start, float factor, float zero) const;

        EqViewModel& viewModel;
        std::map<UnstableParamKey, RealValue> startValues;

        JUCE_DECLARE_NON_COPYABLE (Edit)
    };

    explicit EditController (EqViewModel& model) : viewModel (model) {}
    ~EditController() { finishEdit(); }

    //==============================================================================
    // Edits. Opening one closes the one before.

    Edit& beginEdit (Source id, const KeyList&);

    /** Of the bands' frequency, gain, Q and slope. */
    Edit& beginShapeEdit (Source id, const BandList&);
    Edit& beginWheelEdit (Source id, const BandList& bands) { return beginEdit (id, wheelEditKeys (bands)); }

    /** Null if none is open. */
    Edit* currentEdit() const noexcept { return openEdit.get(); }
    void finishEdit();

    /** All that the wheel can change: Q and the slope. */
    static KeyList wheelEditKeys (const BandList&);

    /** The one of those that it does change, for each band that has one. */
    static KeyList wheelKeys (const ModifierState&, const dsp1d::ZEQKernel&, const BandList&);

    //==============================================================================
    // Bands.

    /** These return the band, or `noBand` if all are in use. */
    int addBandAt (float hz, float gainDb, EQFilterType type)
    {
        return addBand (hz, gainDb, type, placementForNewBand());
    }
    int addBand (float hz, float gainDb, EQFilterType, Placement);

    void removeBands (const BandList&);
    void setBandsType (const BandList&, EQFilterType);
    void setBandsEnabled (const BandList&, bool enabled);

    /** No undo step of its own: it is not part of the saved state. */
    void makeDynamic (int band);

    /** The placement that addBandAt() gives. Without one the settings decide. */
    std::optional<Placement> newBandChannelMode() const noexcept { return newBandMode; }
    void setNewBandChannelMode (std::optional<Placement> placement) noexcept { newBandMode = placement; }
    Placement placementForNewBand() const;

    //==============================================================================
    // Copies of bands.

    /** All parameters of the bands, and the frequency of the one by which the copy is held. */
    dsp1d::APropertySet copyBands (const BandList&, int heldBand) const;

    /** Puts a copy into free bands and returns them. With a target, a normalised frequency, they move together so that
        the held band lands there. A copy that is malformed, or does not fit, changes nothing. */
    BandList pasteBands (const dsp1d::APropertySet& copy, bool inverted, std::optional<float> target);

private:
    int firstFreeBand() const;
    int pasteBand (int sourceBand, const dsp1d::APropertySet& values, bool inverted, double frequencyShift);
    void commit();

    /** Calls `change` with each band's slot, and makes one undo step of it all. */
    template <typename Change>
    void changeBands (const BandList&, Change change);

    EqViewModel& viewModel;
    std::unique_ptr<Edit> openEdit;
    std::optional<Placement> newBandMode;
};
} // namespace equi
