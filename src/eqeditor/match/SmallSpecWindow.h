#pragma once

#include "canvas/components/OpenGLBaseComponent.h"
#include "eqeditor/match/CurveShape.h"
#include "gui/labels/FreeTypeLabel.h"

namespace eqmatchui
{
/** A small view of one side's spectrum, or a dashed frame while there is none. */
class SmallSpecWindow final : public agui::OpenGLBaseComponentSlave, private juce::Timer
{
public:
    SmallSpecWindow (Side, VMGuts&);

    void resized() override { hint.setBounds (getLocalBounds()); }
    void paintOnCanvas (SimpleCanvas&, int width, int height, double scale) override;

private:
    void timerCallback() override;
    bool isEmpty() const noexcept { return !viewModel.hasData (side) && !viewModel.isCapturing (side); }
    void paintCurve (SimpleCanvas&, juce::Rectangle<float> area);

    const Side side;
    VMGuts& viewModel;
    agui::FreeTypeLabel hint;

    // Copies of the settings, for the render thread.
    std::atomic<juce::uint32> argb { 0 };
    std::atomic<float> lineWidth { 1.0f };

    CurveShape shape;
};
} // namespace eqmatchui
