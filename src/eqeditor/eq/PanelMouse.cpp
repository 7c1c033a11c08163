/*
 * Turns presses, drags, releases and wheel turns into selections and edits. A press creates the
 * drag state in pending mode, the first effective drag switches it to handles or rectangle, and
 * the release acts on that mode and discards the state. Drags and wheel turns can work on the same
 * open edit, so each rereads the start values when the other has moved the bands last. The wheel
 * has no release of its own: a press, a mouse movement or the regular idle check ends its edit.
 */
#include "eqeditor/eq/PanelMouse.h"

#include "eq/design/EQShape.h"
#include "eqeditor/eq/CurvePick.h"
#include "eqeditor/eq/WheelAccelerator.h"

namespace equi
{
using dsp1d::BandParamId;
using dsp1d::ChannelMode;
using Mode = MouseDragState::Mode;
using Source = EditController::Source;

namespace
{
// In pixels.
constexpr float dragThreshold = 1.5f, wheelRadius = 100.0f, wheelWander = 3.0f;

// With fine dragging on, 50 pixels of mouse travel count as 5.
constexpr float fineDivisor = 10.0f;
constexpr juce::uint32 wheelPauseMs = 300;

template <typename T>
bool contains (const std::vector<T>& list, const T& item)
{
    return std::ranges::find (list, item) != list.end();
}

// Where two partner curves overlap, the new band gets the placement that covers both: left lying
// on right gives stereo, mid on side gives midSide. The whole curve takes the caller's choice.
ChannelMode::Id placementOf (const CurvePick& pick, ChannelMode::Id onWholeCurve)
{
    switch (pick.channel)
    {
        case dsp1d::ChannelPick::left: return pick.overlapsPartner ? ChannelMode::stereo : ChannelMode::left;
        case dsp1d::ChannelPick::right: return pick.overlapsPartner ? ChannelMode::stereo : ChannelMode::right;
        case dsp1d::ChannelPick::mid: return pick.overlapsPartner ? ChannelMode::midSide : ChannelMode::mid;
        case dsp1d::ChannelPick::side: return pick.overlapsPartner ? ChannelMode::midSide : ChannelMode::side;
        case dsp1d::ChannelPick::all: break;
    }

    return onWholeCurve;
}
} // namespace

PanelMouse::PanelMouse (const PlotFrame& plotFrame, EqViewModel& model, EditController& controller,
                        PanelMenus& panelMenus)
    : frame (plotFrame), viewModel (model), editController (controller), menus (panelMenus)
{}

int PanelMouse::bandAt (const Event& event, float radius) const
{
    return viewModel.hitTestBand (PlotFrame::inPlot (event.position), frame.plotWidth(), frame.plotHeight(), radius)
        .band;
}

// For types without gain the caller decides: a drag passes true, the wheel false. Otherwise one of
// two settings applies, and a normalised gain of exactly 0.5 counts as a boost.
bool PanelMouse::upRaisesQ (int band, bool withoutGain) const
{
    const auto& params = viewModel.bandParams (band);

    if (!dsp1d::EQShape::hasGain (params.type()))
        return withoutGain;

    const bool boosts = params[BandParamId::gain]->getNormalised() >= 0.5;
    return viewModel.settings().getBool (boosts ? Settings::handleWheelUpQIncrWhenGainPositive
                                                : Settings::handleWheelUpQIncrWhenGainNegative);
}

PointerState PanelMouse::pointerState (std::optional<juce::Point<int>> position) const
{
    PointerState state;
    state.position = position;

    if (!dragState)
        return state;

    state.holdsBand = dragState->band != noBand;
    state.curveHoverEnabled = dragState->curveHoverEnabled;

    // The rectangle is kept relative to the plot, so the margin is added to get panel pixels.
    if (dragState->mode == Mode::rectangle)
        state.selectionRectangle = dragState->rectangle.translated (PlotFrame::margin, PlotFrame::margin);

    return state;
}

//==============================================================================
// The placement of new bands

void PanelMouse::followSelection()
{
    const auto rule = NewBandRule (viewModel.settings().getInt (Settings::newBandStereoMode));

    // The first click of a double click on empty space clears the selection, whose placement the second still needs.
    if (rule == NewBandRule::selected && viewModel.lastSelected() == noBand)
    {
        // Keeps the placement for addBandAt to put back. The flag lasts for one press, as
        // mouseDown clears it at its end.
        savedNewBandMode = editController.newBandChannelMode();
        restoreNewBandMode = true;
        editController.setNewBandChannelMode (std::nullopt);
    }

    followNewBandSetting();
}

void PanelMouse::followNewBandSetting()
{
    // With the other rules an empty selection changes nothing here, so the last band's placement
    // stays in force.
    if (NewBandRule (viewModel.settings().getInt (Settings::newBandStereoMode)) == NewBandRule::alwaysDefault)
        editController.setNewBandChannelMode (std::nullopt);
    else if (const int band = viewModel.lastSelected(); band != noBand)
        editController.setNewBandChannelMode (viewModel.bandParams (band).placement());
}

//==============================================================================
// Pressing

void PanelMouse::mouseDown (const Event& event)
{
    // Or an undo step that the press makes would swallow the wheel's change, and leave the wheel an empty one.
    finishEditOf (Source::wheel);

    // Even counts are double clicks, so four quick clicks make two of them. The count starts again
    // when the event reports a single click.
    clickCount = event.numClicks == 1 ? 1 : clickCount + 1;

    // Saved on odd clicks only, because the first click may narrow the selection before the second
    // one arrives.
    if (clickCount % 2 != 0)
        previousSelection = viewModel.selectedBands();

    dragState.emplace (Press());
    dragState->updateCtrl (event.mods.getRawFlags());
    dragState->isLeftButton = event.mods.isLeftButtonDown();

    if (dragState->isLeftButton)
        pressLeft (event);
    else if (event.mods.isRightButtonDown())
        pressRight (event);

    // Must follow pressLeft, whose addBandAt still reads the flag.
    restoreNewBandMode = false;
}

void PanelMouse::pressLeft (const Event& event)
{
    const int band = bandAt (event, handleRadius);
    const bool isDoubleClick = clickCount % 2 == 0;

    if (band != noBand && isDoubleClick)
        toggleEnabled (band);
    else if (band != noBand)
        pressBand (band);
    else if (isDoubleClick || event.mods.isCtrlDown() || event.mods.isAltDown())
        addBandAt (event);
    else
        pickCurve (event);
}

void PanelMouse::pressRight (const Event& event)
{
    const int band = bandAt (event, handleRadius);

    if (band == noBand)
    {
        const auto pixel = event.position.roundToInt().toFloat();
        return menus.showBackgroundMenu (event.screenPosition, frequencyAt (pixel.x), gainAt (pixel.y));
    }

    // Selects the band first, so that the menu's commands, which act on the selection, include it.
    pressBand (band);

    // Ctrl has to be the only modifier; with shift held as well, the menu opens.
    if (event.mods.withoutMouseButtons() == juce::ModifierKeys::ctrlModifier
        && viewModel.settings().getBool (Settings::enableCtrlRightClickDeleteBandShortcut))
    {
        viewModel.deselectBand (band);
        editController.removeBands ({ band });
    }
    else
    {
        menus.showBandMenu (event.screenPosition, band);
    }
}

void PanelMouse::pressBand (int band)
{
    dragState->band = band;
    // Read before the selection changes: finishClick needs it to tell a ctrl click that selects
    // from one that deselects.
    dragState->wasSelected = viewModel.isSelected (band);

    // A band that is already selected leaves the others selected for now, so a drag can move the
    // whole group. Only a release without a drag narrows the selection.
    if (dragState->ctrl)
        viewModel.selectBand (band);
    else if (!dragState->wasSelected)
        viewModel.selectOnly ({ band });
}

// Makes a new band look like a pressed one, so that a drag moves it at once.
void PanelMouse::holdNewBand (int band)
{
    viewModel.selectOnly ({ band });
    dragState->band = band;
    dragState->wasSelected = true;
}

void PanelMouse::addBandAt (const Event& event)
{
    dragState->ctrlAtMouseDown = event.mods.isCtrlDown();
    // Ctrl wins if both keys are down, so the band is then not made dynamic.
    dragState->altAtMouseDown = event.mods.isAltDown() && !dragState->ctrlAtMouseDown;

    if (restoreNewBandMode)
        editController.setNewBandChannelMode (savedNewBandMode);

    const auto point = frame.clamped (event.position);
    const float hz = frequencyAt (point.x);
    const int band = editController.addBandAt (hz, gainAt (point.y), viewModel.defaultTypeForFreq (hz));

    if (band == noBand)
        return;

    holdNewBand (band);

    if (dragState->altAtMouseDown)
        editController.makeDynamic (band);
}

void PanelMouse::pickCurve (const Event& event)
{
    const float thickness = viewModel.settings().getFloat (Settings::wholeEqLineThickness);

    // Only notes the curve. The band is made in startDrag, so a mere click on a curve adds nothing
    // and clears the selection on release.
    if (const auto pick =
            curveNearPoint (viewModel, frame, totalCurvesOf (viewModel), event.position.toInt(), thickness))
        dragState->curvePick = { event.position.x, placementOf (*pick, editController.placementForNewBand()) };
}

void PanelMouse::toggleEnabled (int band)
{
    dragState->band = band;
    dragState->wasSelected = viewModel.isSelected (band);
    // The first click may have narrowed the selection to this band, so the one from before it
    // decides whether a group is switched.
    dragState->keepSelectionOnUp = contains (previousSelection, band);

    const auto bands = dragState->keepSelectionOnUp ? previousSelection : BandList { band };
    // All get the opposite of the pressed band's state rather than each its own: if that band is
    // on and another is off, both end up off.
    editController.setBandsEnabled (bands, !viewModel.bandParams (band).isOn (BandParamId::enabled));

    if (dragState->keepSelectionOnUp)
        viewModel.setBandsSelected (bands, true);
}

//==============================================================================
// Dragging

void PanelMouse::mouseDrag (const Event& event)
{
    if (!dragState || !dragState->isLeftButton)
        return;

    const bool hasMoved = event.position.getDistanceFrom (event.pressPosition) > dragThreshold;
    // Once the mouse has moved beyond the threshold, hovering stays off until the next press, even
    // if it returns.
    dragState->curveHoverEnabled &= !hasMoved;

    if (dragState->mode == Mode::rectangle)
        return updateRubberBand (event);

    // A picked curve waits for the threshold, so a shaky click makes no band. Other presses start
    // with the first drag event.
    if (dragState->mode == Mode::pending && (hasMoved || !dragState->curvePick))
        startDrag (event);

    if (auto* edit = editController.currentEdit(); edit != nullptr && isDraggingHandles())
        dragHandles (event, *edit);
}

void PanelMouse::startDrag (const Event& event)
{
    // Emptied as it is read, so a press makes one band at most. If adding fails, no band is held
    // and the drag becomes a rectangle.
    if (const auto pick = std::exchange (dragState->curvePick, std::nullopt))
    {
        const float hz = frequencyAt (pick->x);

        if (const int band = editController.addBand (hz, 0.0f, viewModel.defaultDragTypeForFreq (hz), pick->placement);
            band != noBand)
            holdNewBand (band);
    }

    dragState->mode = dragState->band == noBand ? Mode::rectangle : Mode::handles;
    // Uses the press position, so the pixels covered before the drag began still count. It runs
    // after the selection is settled, since the reference is chosen from it.
    dragState->start (viewModel, PlotFrame::inPlot (event.pressPosition), frame.plotHeight());

    if (dragState->mode == Mode::rectangle)
    {
        dragState->rubberBand.emplace (viewModel, event.mods.isCtrlDown());
        return;
    }

    wheelState.reset();
    auto& edit = editController.beginShapeEdit (Source::drag, viewModel.selectedBands());

    if (!dragState->ignoresModifiers())
        edit.modifiers.update (viewModel.settings(), event.mods.getRawFlags());
}

void PanelMouse::dragHandles (const Event& event, Edit& edit)
{
    if (!dragState->ignoresModifiers())
    {
        // Evaluated on its own line because the || below could skip it, and the stored ctrl state
        // would go stale.
        const bool ctrlChanged = dragState->updateCtrl (event.mods.getRawFlags());

        if (edit.modifiers.update (viewModel.settings(), event.mods.getRawFlags()) || ctrlChanged)
            restartFrom (event, edit);
    }

    // The wheel has moved the start point to where it was turned.
    if (edit.lastMode == Source::wheel)
        rereadStartValues (edit);

    const auto distance =
        (PlotFrame::inPlot (event.position) - dragState->startPoint) / (edit.modifiers.fine ? fineDivisor : 1.0f);
    // The shift is a fraction of the plot, measured from the start point and not from the last
    // event: 80 of 800 pixels give 0.1.
    const float across = edit.modifiers.lockX ? 0.0f : distance.x / float (frame.plotWidth());
    edit.shiftBy (Source::drag, viewModel.dragKeysX(), across, true);

    const auto keys = viewModel.dragKeysY (edit.modifiers);
    const bool isInverted =
        contains (keys, { dragState->band, BandListIndex::q }) && !upRaisesQ (dragState->band, true);
    // Screen y grows downwards, so 20 pixels up on a 400 pixel plot give 0.05, or -0.05 when Q is
    // inverted.
    const float up = (isInverted ? distance.y : -distance.y) / float (frame.plotHeight());

    if (edit.modifiers.yNotGain)
        edit.shiftBy (Source::drag, keys, up, false);
    else
        edit.scaleBy (Source::drag, keys, dragState->reference, up);
}

void PanelMouse::rereadStartValues (Edit& edit)
{
    edit.refreshStartValues();

    // The wheel's sum counts from the start values, so it is zeroed with them; otherwise steps
    // already applied would count twice.
    if (wheelState)
        wheelState->accumulated = 0.0f;
}

void PanelMouse::restartFrom (const Event& event, Edit& edit)
{
    rereadStartValues (edit);

    if (isDraggingHandles())
        dragState->startPoint = PlotFrame::inPlot (event.position);
}

void PanelMouse::updateRubberBand (const Event& event)
{
    dragState->updateRectangle (PlotFrame::inPlot (event.position));
    const auto area = dragState->rectangle.translated (PlotFrame::margin, PlotFrame::margin);

    // Bottom and top swap places because positions grow upwards while pixels grow downwards.
    dragState->rubberBand->update (
        juce::Rectangle<float>::leftTopRightBottom (frame.fromX (area.getX()), frame.fromY (area.getBottom()),
                                                    frame.fromX (area.getRight()), frame.fromY (area.getY())));
}

void PanelMouse::modifiersChanged (juce::ModifierKeys mods)
{
    if (!isDraggingHandles())
        return;

    // These flags can only be cleared here, so pressing the key again modifies the drag as usual.
    dragState->ctrlAtMouseDown &= mods.isCtrlDown();
    dragState->altAtMouseDown &= mods.isAltDown();
}

//==============================================================================
// Releasing

// The event names the button that was released last, which need not be the one that was pressed first.
void PanelMouse::mouseUp (const Event& event)
{
    // A right-button press that never became a drag matches no branch and is simply dropped.
    if (isDraggingHandles())
        finishEditOf (Source::drag);
    else if (dragState && dragState->mode == Mode::rectangle)
        updateRubberBand (event);
    else if (dragState && dragState->isLeftButton)
        finishClick();

    dragState.reset();
}

void PanelMouse::finishClick()
{
    if (dragState->ctrl && !dragState->ignoresModifiers())
    {
        if (dragState->wasSelected)
            viewModel.deselectBand (dragState->band);
    }
    else if (dragState->band == noBand)
    {
        viewModel.clearSelection();
    }
    else if (!dragState->keepSelectionOnUp)
    {
        auto others = viewModel.selectedBands();
        std::erase (others, dragState->band);
        viewModel.setBandsSelected (others, false);
    }
}

void PanelMouse::finishEditOf (Source id)
{
    // The edit is left open if a different source began it.
    if (const auto* edit = editController.currentEdit(); edit != nullptr && edit->id == id)
        editController.finishEdit();

    wheelState.reset();
}

//==============================================================================
// The wheel

void PanelMouse::mouseWheelMove (const Event& event, float deltaY)
{
    // During a drag the wheel turns the held band, wherever the mouse is; otherwise one within 100
    // pixels.
    const int band = isDraggingHandles() ? dragState->band : bandAt (event, wheelRadius);

    if (band == noBand)
        return;

    // An unselected band is changed alone, and the selection stays as it is.
    const auto bands =
        isDraggingHandles() || viewModel.isSelected (band) ? viewModel.selectedBands() : BandList { band };

    if (bands.empty())
        return;

    auto& edit = wheelEditFor (bands);

    if (edit.modifiers.update (viewModel.settings(), event.mods.getRawFlags()) || edit.lastMode == Source::drag
        || !wheelState)
        restartFrom (event, edit);

    if (!wheelState)
        wheelState = { event.position };

    // Steps are summed because dragBy gets the whole distance from the start values, not a single
    // step.
    wheelState->accumulated += WheelAccelerator::instance().step (upRaisesQ (band, false) ? deltaY : -deltaY);
    wheelState->lastStepTime = juce::Time::getMillisecondCounter();
    edit.dragBy (Source::wheel, EditController::wheelKeys (edit.modifiers, viewModel.kernel(), bands),
                 wheelState->accumulated);
}

PanelMouse::Edit& PanelMouse::wheelEditFor (const BandList& bands)
{
    // An open edit that covers the keys is reused, even one that a drag began, so both changes
    // stay in one edit.
    if (auto* edit = editController.currentEdit();
        edit != nullptr && edit->coversKeys (EditController::wheelEditKeys (bands)))
        return *edit;

    wheelState.reset();
    return editController.beginWheelEdit (Source::wheel, bands);
}

void PanelMouse::mouseMove (const Event& event)
{
    // Measured from where the wheel run began, so a slow drift also ends it after more than 3
    // pixels.
    if (wheelState && event.position.getDistanceFrom (wheelState->origin) > wheelWander)
        finishEditOf (Source::wheel);
}

void PanelMouse::finishWheelIfIdle()
{
    // Unsigned subtraction survives the counter's wrap: from 4294967200 to 100 it gives 196 ms,
    // still within the pause.
    if (wheelState && juce::Time::getMillisecondCounter() - wheelState->lastStepTime > wheelPauseMs)
        finishEditOf (Source::wheel);
}
} // namespace equi
