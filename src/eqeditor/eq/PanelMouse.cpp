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

constexpr float fineDivisor = 10.0f;
constexpr juce::uint32 wheelPauseMs = 300;

template <typename T>
bool contains (const std::vector<T>& list, const T& item)
{
    return std::ranges::find (list, item) != list.end();
}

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

    if (!press)
        return state;

    state.holdsBand = press->band != noBand;
    state.curveHoverEnabled = press->curveHoverEnabled;

    if (press->mode == Mode::rectangle)
        state.selectionRectangle = press->rectangle.translated (PlotFrame::margin, PlotFrame::margin);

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
        savedNewBandMode = editController.newBandChannelMode();
        restoreNewBandMode = true;
        editController.setNewBandChannelMode (std::nullopt);
    }

    followNewBandSetting();
}

void PanelMouse::followNewBandSetting()
{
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

    clickCount = event.numClicks == 1 ? 1 : clickCount + 1;

    if (clickCount % 2 != 0)
        selectionBeforeClick = viewModel.selectedBands();

    press.emplace (Press());
    press->updateCtrl (event.mods.getRawFlags());
    press->isLeftButton = event.mods.isLeftButtonDown();

    if (press->isLeftButton)
        pressLeft (event);
    else if (event.mods.isRightButtonDown())
        pressRight (event);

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

    pressBand (band);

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
    press->band = band;
    press->wasSelected = viewModel.isSelected (band);

    if (press->ctrl)
        viewModel.selectBand (band);
    else if (!press->wasSelected)
        viewModel.selectOnly ({ band });
}

void PanelMouse::holdNewBand (int band)
{
    viewModel.selectOnly ({ band });
    press->band = band;
    press->wasSelected = true;
}

void PanelMouse::addBandAt (const Event& event)
{
    press->ctrlAtMouseDown = event.mods.isCtrlDown();
    press->altAtMouseDown = event.mods.isAltDown() && !press->ctrlAtMouseDown;

    if (restoreNewBandMode)
        editController.setNewBandChannelMode (savedNewBandMode);

    const auto point = frame.clamped (event.position);
    const float hz = frequencyAt (point.x);
    const int band = editController.addBandAt (hz, gainAt (point.y), viewModel.defaultTypeForFreq (hz));

    if (band == noBand)
        return;

    holdNewBand (band);

    if (press->altAtMouseDown)
        editController.makeDynamic (band);
}

void PanelMouse::pickCurve (const Event& event)
{
    const float thickness = viewModel.settings().getFloat (Settings::wholeEqLineThickness);

    if (const auto pick =
            curveNearPoint (viewModel, frame, totalCurvesOf (viewModel), event.position.toInt(), thickness))
        press->curvePick = { event.position.x, placementOf (*pick, editController.placementForNewBand()) };
}

void PanelMouse::toggleEnabled (int band)
{
    press->band = band;
    press->wasSelected = viewModel.isSelected (band);
    press->keepSelectionOnUp = contains (selectionBeforeClick, band);

    const auto bands = press->keepSelectionOnUp ? selectionBeforeClick : BandList { band };
    editController.setBandsEnabled (bands, !viewModel.bandParams (band).isOn (BandParamId::enabled));

    if (press->keepSelectionOnUp)
        viewModel.setBandsSelected (bands, true);
}

//==============================================================================
// Dragging

void PanelMouse::mouseDrag (const Event& event)
{
    if (!press || !press->isLeftButton)
        return;

    const bool hasMoved = event.position.getDistanceFrom (event.pressPosition) > dragThreshold;
    press->curveHoverEnabled &= !hasMoved;

    if (press->mode == Mode::rectangle)
        return updateRubberBand (event);

    if (press->mode == Mode::pending && (hasMoved || !press->curvePick))
        startDrag (event);

    if (auto* edit = editController.currentEdit(); edit != nullptr && isDraggingHandles())
        dragHandles (event, *edit);
}

void PanelMouse::startDrag (const Event& event)
{
    if (const auto pick = std::exchange (press->curvePick, std::nullopt))
    {
        const float hz = frequencyAt (pick->x);

        if (const int band = editController.addBand (hz, 0.0f, viewModel.defaultDragTypeForFreq (hz), pick->placement);
            band != noBand)
            holdNewBand (band);
    }

    press->mode = press->band == noBand ? Mode::rectangle : Mode::handles;
    press->start (viewModel, PlotFrame::inPlot (event.pressPosition), frame.plotHeight());

    if (press->mode == Mode::rectangle)
    {
        press->rubberBand.emplace (viewModel, event.mods.isCtrlDown());
        return;
    }

    wheelState.reset();
    auto& edit = editController.beginShapeEdit (Source::drag, viewModel.selectedBands());

    if (!press->ignoresModifiers())
        edit.modifiers.update (viewModel.settings(), event.mods.getRawFlags());
}

void PanelMouse::dragHandles (const Event& event, Edit& edit)
{
    if (!press->ignoresModifiers())
    {
        const bool ctrlChanged = press->updateCtrl (event.mods.getRawFlags());

        if (edit.modifiers.update (viewModel.settings(), event.mods.getRawFlags()) || ctrlChanged)
            restartFrom (event, edit);
    }

    // The wheel has moved the start point to where it was turned.
    if (edit.lastMode == Source::wheel)
        rereadStartValues (edit);

    const auto distance =
        (PlotFrame::inPlot (event.position) - press->startPoint) / (edit.modifiers.fine ? fineDivisor : 1.0f);
    const float across = edit.modifiers.lockX ? 0.0f : distance.x / float (frame.plotWidth());
    edit.shiftBy (Source::drag, viewModel.dragKeysX(), across, true);

    const auto keys = viewModel.dragKeysY (edit.modifiers);
    const bool isInverted = contains (keys, { press->band, BandListIndex::q }) && !upRaisesQ (press->band, true);
    const float up = (isInverted ? distance.y : -distance.y) / float (frame.plotHeight());

    if (edit.modifiers.yNotGain)
        edit.shiftBy (Source::drag, keys, up, false);
    else
        edit.scaleBy (Source::drag, keys, press->reference, up);
}

void PanelMouse::rereadStartValues (Edit& edit)
{
    edit.refreshStartValues();

    if (wheelState)
        wheelState->accumulated = 0.0f;
}

void PanelMouse::restartFrom (const Event& event, Edit& edit)
{
    rereadStartValues (edit);

    if (isDraggingHandles())
        press->startPoint = PlotFrame::inPlot (event.position);
}

void PanelMouse::updateRubberBand (const Event& event)
{
    press->updateRectangle (PlotFrame::inPlot (event.position));
    const auto area = press->rectangle.translated (PlotFrame::margin, PlotFrame::margin);

    press->rubberBand->update (
        juce::Rectangle<float>::leftTopRightBottom (frame.fromX (area.getX()), frame.fromY (area.getBottom()),
                                                    frame.fromX (area.getRight()), frame.fromY (area.getY())));
}

void PanelMouse::modifiersChanged (juce::ModifierKeys mods)
{
    if (!isDraggingHandles())
        return;

    press->ctrlAtMouseDown &= mods.isCtrlDown();
    press->altAtMouseDown &= mods.isAltDown();
}

//==============================================================================
// Releasing

// The event names the button that was released last, which need not be the one that was pressed first.
void PanelMouse::mouseUp (const Event& event)
{
    if (isDraggingHandles())
        finishEditOf (Source::drag);
    else if (press && press->mode == Mode::rectangle)
        updateRubberBand (event);
    else if (press && press->isLeftButton)
        finishClick();

    press.reset();
}

void PanelMouse::finishClick()
{
    if (press->ctrl && !press->ignoresModifiers())
    {
        if (press->wasSelected)
            viewModel.deselectBand (press->band);
    }
    else if (press->band == noBand)
    {
        viewModel.clearSelection();
    }
    else if (!press->keepSelectionOnUp)
    {
        auto others = viewModel.selectedBands();
        std::erase (others, press->band);
        viewModel.setBandsSelected (others, false);
    }
}

void PanelMouse::finishEditOf (Source id)
{
    if (const auto* edit = editController.currentEdit(); edit != nullptr && edit->id == id)
        editController.finishEdit();

    wheelState.reset();
}

//==============================================================================
// The wheel

void PanelMouse::mouseWheelMove (const Event& event, float deltaY)
{
    const int band = isDraggingHandles() ? press->band : bandAt (event, wheelRadius);

    if (band == noBand)
        return;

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

    wheelState->accumulated += WheelAccelerator::instance().step (upRaisesQ (band, false) ? deltaY : -deltaY);
    wheelState->lastStepTime = juce::Time::getMillisecondCounter();
    edit.dragBy (Source::wheel, EditController::wheelKeys (edit.modifiers, viewModel.kernel(), bands),
                 wheelState->accumulated);
}

PanelMouse::Edit& PanelMouse::wheelEditFor (const BandList& bands)
{
    if (auto* edit = editController.currentEdit();
        edit != nullptr && edit->coversKeys (EditController::wheelEditKeys (bands)))
        return *edit;

    wheelState.reset();
    return editController.beginWheelEdit (Source::wheel, bands);
}

void PanelMouse::mouseMove (const Event& event)
{
    if (wheelState && event.position.getDistanceFrom (wheelState->origin) > wheelWander)
        finishEditOf (Source::wheel);
}

void PanelMouse::finishWheelIfIdle()
{
    if (wheelState && juce::Time::getMillisecondCounter() - wheelState->lastStepTime > wheelPauseMs)
        finishEditOf (Source::wheel);
}
} // namespace equi
