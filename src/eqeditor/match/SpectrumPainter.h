#pragma once

#include "eqeditor/match/CurveShape.h"
#include "eqeditor/plot/PlotLayers.h"
#include "eqeditor/plot/SettingsSnapshot.h"

#include <optional>

namespace eqmatchui
{
/** What the mouse does to one threshold's line. */
struct ThresholdLook
{
    bool isHovered = false;
    std::optional<float> dragY {};

    bool operator== (const ThresholdLook&) const = default;
};

/** All that a frame of the spectrum panel needs and that belongs to the message thread. */
struct SpectrumScene
{
    equi::SettingsSnapshot<Settings::numKeys> settings;
    ThresholdLook low, high;
};

/** Where the line of `lowThreshold` or `highThreshold` stands now. Any thread. */
float thresholdX (const VMGuts&, const equi::PlotFrame&, MatcherParam);

/** Draws the frames of the spectrum panel. The analyser runs while it lives; all else is the render thread's. */
class SpectrumPainter
{
public:
    struct Pass
    {
        SimpleCanvas& canvas;
        equi::PlotFrame frame;
        SpectrumScene scene;
        int pixFontId;
    };

    explicit SpectrumPainter (VMGuts&);

    /** The spectra, the grid and the matched curve. */
    void paintCurves (const Pass&);

    /** The thresholds, the darkening outside them, and the labels that lie over that. */
    void paintMasks (const Pass&) const;

private:
    void drawOutput (const Pass&);
    void drawCapture (const Pass&, const CurveShape&, const equi::LiveSpectrum::Look&) const;
    void drawGrid (const Pass&) const;
    void drawSide (const Pass&, Side, Settings::Key colour);
    void drawMatchedCurve (const Pass&);
    const CurveShape& updatedShapeOf (Side, const equi::PlotFrame&);

    static constexpr float toleranceDb = 0.1f;

    VMGuts& viewModel;
    dsp1d::FreqAxis axis;
    equi::LiveSpectrum output;
    CurveShape target { Side::target, toleranceDb }, source { Side::source, toleranceDb },
        matched { CurveShape::MatchedCurve {}, toleranceDb };
};
} // namespace eqmatchui
