#pragma once

#include "eqeditor/eq/MouseDragState.h"
#include "eqeditor/eq/PanelMenus.h"
#include "eqeditor/eq/PanelScene.h"
#include "eqeditor/plot/PlotFrame.h"

namespace equi
{
/** Turns the mouse over the curve panel into selections and edits. Message thread.

    A press selects a band, or adds one (double click, or with ctrl or alt). A drag moves the selection, pulls a new
    band out of a total curve, or selects with a rectangle. The wheel changes Q or the slope. An edit that is still
    open at the end of this object's life is committed.
*/
class PanelMouse
{
public:
    /** In the panel's pixels. */
    struct Event
    {
        juce::Point<float> position, pressPosition;
        juce::Point<int> screenPosition;
        juce::ModifierKeys mods;
        int numClicks = 0;
    };

    /** The frame may change as the panel is resized. */
    PanelMouse (const PlotFrame&, EqViewModel&, EditController&, PanelMenus&);
    ~PanelMouse() { editController.finishEdit(); }

    void mouseDown (const Event&);
    void mouseDrag (const Event&);
    void mouseUp (const Event&);
    void mouseMove (const Event&);
    void mouseWheelMove (const Event&, float deltaY);
    void modifiersChanged (juce::ModifierKeys);

    /** Call it regularly: a run of wheel turns ends with a pause. */
    void finishWheelIfIdle();

    /** Chooses the placement of new bands, after a change of the selection or of the setting. */
    void followSelection();
    void followNewBandSetting();

    /** What the picture shows, given where the mouse is. */
    PointerState pointerState (std::optional<juce::Point<int>> position) const;

private:
    using Edit = EditController::Edit;
    using Placement = EditController::Placement;

    /** A band that will be made if the press turns into a drag. */
    struct PendingBand
    {
        float x;
        Placement placement;
    };

    struct Press : MouseDragState
    {
        bool isLeftButton = false, keepSelectionOnUp = false, curveHoverEnabled = true;

        /** A key that added a band does not also modify the drag, until it has been let go. */
        bool ctrlAtMouseDown = false, altAtMouseDown = false;
        bool ignoresModifiers() const noexcept { return ctrlAtMouseDown || altAtMouseDown; }

        std::optional<PendingBand> curvePick;
        std::optional<RubberBandSelection> rubberBand;
    };

    struct WheelState
    {
        juce::Point<float> origin;
        float accumulated = 0.0f; ///< Since the edit's start values were read.
        juce::uint32 lastStepTime = 0;
    };

    /** The values of the setting "new_band_stereo_mode". */
    enum class NewBandRule
    {
        lastSelected = 0,
        selected = 1,
        alwaysDefault = 2
    };

    int bandAt (const Event&, float radius) const;
    float frequencyAt (float x) const { return viewModel.positionToFreq (frame.fromX (x), false); }
    float gainAt (float y) const { return viewModel.positionToLevel (frame.fromY (y), true, false); }
    bool isDraggingHandles() const noexcept { return dragState && dragState->mode == MouseDragState::Mode::handles; }
    bool upRaisesQ (int band, bool withoutGain) const;

    void pressLeft (const Event&);
    void pressRight (const Event&);
    void pressBand (int band);
    void holdNewBand (int band);
    void addBandAt (const Event&);
    void pickCurve (const Event&);
    void toggleEnabled (int band);

    void startDrag (const Event&);
    void dragHandles (const Event&, Edit&);
    void updateRubberBand (const Event&);
    void finishClick();

    Edit& wheelEditFor (const BandList&);
    void rereadStartValues (Edit&);
    void restartFrom (const Event&, Edit&);
    void finishEditOf (EditController::Source);

    const PlotFrame& frame;
    EqViewModel& viewModel;
    EditController& editController;
    PanelMenus& menus;

    std::optional<Press> dragState;
    std::optional<WheelState> wheelState;
    int clickCount = 0;

    /** The selection as the first click of a double click found it. */
    BandList previousSelection;

    bool restoreNewBandMode = false;
    std::optional<Placement> savedNewBandMode;
};
} // namespace equi
