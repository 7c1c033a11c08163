/*
 * Ties one threshold parameter to its line and its editable label. A drag runs through
 * `beginDrag`, `drag` and `endDrag`, and a set `dragY` marks it as under way; the last two do
 * nothing without it, so the panel can send them to both thresholds. The value itself lives in the
 * parameter, from which the label's text and position and the reach of the mouse are worked out
 * anew.
 */
#include "eqeditor/match/ThresholdControl.h"

#include "eqeditor/match/MatchStyle.h"
#include "eqeditor/match/ThresholdText.h"

namespace eqmatchui
{
namespace
{
constexpr float reach = 25.0f, edgeWithoutHover = 5.0f, fineDragFactor = 0.05f;
constexpr double defaultLowHz = 80.0, defaultHighHz = 6000.0;
constexpr int labelWidth = 50, labelHeight = 25, labelGap = 5, editorFontHeight = 16;
} // namespace

ThresholdControl::ThresholdControl (juce::Component& panel, const equi::PlotFrame& plotFrame, VMGuts& model,
                                    PresetFolders& presetFolders, MatcherParam threshold)
    : frame (plotFrame), viewModel (model), presets (presetFolders), type (threshold)
{
    setupThresholdLabel();
    panel.addAndMakeVisible (label);
    follower.listenTo (&viewModel.param (type));
    updateLabel();
}

void ThresholdControl::setupThresholdLabel()
{
    label.setTitle (viewModel.param (type).getName());
    label.setSize (labelWidth, labelHeight);
    label.setJustification (agui::TextJustification::centred);
    label.setBackground (makeRoundedFill (juce::Colours::black, 2.0f));
    label.setTextColour (juce::Colours::white);

    label.setEditable (true);
    label.setEditorFontHeight (editorFontHeight);
    label.setAllowedCharacters (juce::String (agui::InlineEditor::numericCharacters) + "kK");
    label.valueToText = formatThresholdFrequency;
    label.textToValue = parseThresholdFrequency;

    label.onUserValue = [this] (double hz)
    {
        // The label is then refreshed from the parameter, whose value need not be the one typed.
        presets.setThresholdInGesture (type, hz);
        updateLabel();
    };
}

bool ThresholdControl::isInReach (float x) const
{
    // For a line at x = 100, positions from 75 to 125 count.
    return std::abs (x - thresholdX (viewModel, frame, type)) <= reach;
}

void ThresholdControl::hover (std::optional<juce::Point<float>> mouse)
{
    // In a panel 300 high, y must lie between 5 and 295, both excluded; no mouse means no hover.
    look.isHovered = mouse && mouse->y > edgeWithoutHover && mouse->y < float (frame.height) - edgeWithoutHover
                     && isInReach (mouse->x);
}

void ThresholdControl::beginDrag (const juce::MouseEvent& event)
{
    presets.beginParamGesture (type);
    look.dragY = event.position.y;
}

void ThresholdControl::drag (const juce::MouseEvent& event)
{
    auto* gesture = presets.currentParamGesture (type);

    // Skips a threshold that is not being dragged, and a drag whose gesture is gone.
    if (!look.dragY || gesture == nullptr)
        return;

    const bool isFine = event.mods.testFlags (viewModel.settings().getInt (Settings::fineTuningControlType));
    // Counts from the press: pressed at x = 200 and moved by 100 pixels, the line goes to 300, or
    // to 205 in fine mode.
    const float x =
        float (event.getMouseDownX()) + float (event.getDistanceFromDragStartX()) * (isFine ? fineDragFactor : 1.0f);

    gesture->setThreshold (viewModel.positionToFreq (frame.fromX (x), false));
    look.dragY = event.position.y;
}

void ThresholdControl::endDrag()
{
    // Clears `dragY` while testing it, so a second call does not finish the gesture again.
    if (std::exchange (look.dragY, std::nullopt))
        presets.finishParamGesture (type);
}

void ThresholdControl::reset()
{
    presets.setThresholdInGesture (type, isLow() ? defaultLowHz : defaultHighHz);
}

void ThresholdControl::updateLabel()
{
    const int x = int (thresholdX (viewModel, frame, type));

    label.setValue (viewModel.param (type).getValue(), false);
    // Each label sits on the inner side of its line: a low line at 100 puts its label at 105, and
    // a high one at 400 has it from 345 to 395.
    label.setTopLeftPosition (isLow() ? x + labelGap : x - labelGap - labelWidth,
                              frame.height - labelGap - labelHeight);
}
} // namespace eqmatchui
