#pragma once

#include "eqeditor/match/SpectrumPainter.h"
#include "eqmodel/match/PresetFolders.h"
#include "gui/labels/FreeTypeLabel.h"
#include "gui/values/ParamFollower.h"

namespace eqmatchui
{
/** One end of the range that the matcher corrects: what the mouse does to its line, and the label beside that line.

    Message thread. A drag that is still going on when it is destroyed is committed.
*/
class ThresholdControl
{
public:
    /** The label becomes a child of the panel, whose plot lies in `frame`. The type is one of the two thresholds. */
    ThresholdControl (juce::Component& panel, const equi::PlotFrame& frame, VMGuts&, PresetFolders&, MatcherParam);
    ~ThresholdControl() { endDrag(); }

    bool isInReach (float x) const;
    const ThresholdLook& getLook() const noexcept { return look; }

    /** Null when the mouse has left. */
    void hover (std::optional<juce::Point<float>> mouse);

    void beginDrag (const juce::MouseEvent&);

    /** Both do nothing unless a drag has begun. */
    void drag (const juce::MouseEvent&);
    void endDrag();

    void reset();

    /** Call it when the frame has changed. */
    void updateLabel();

private:
    /** An editable label that takes kilohertz too. */
    void setupThresholdLabel();
    bool isLow() const noexcept { return type == MatcherParam::lowThreshold; }

    const equi::PlotFrame& frame;
    VMGuts& viewModel;
    PresetFolders& presets;
    const MatcherParam type;

    ThresholdLook look;
    agui::FreeTypeLabel label;
    agui::ParamFollower follower { [this] (dsp1d::AParam&) { updateLabel(); } };
};
} // namespace eqmatchui
