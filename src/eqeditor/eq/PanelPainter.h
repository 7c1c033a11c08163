#pragma once

#include "canvas/plots/CurvePlot.h"
#include "eqeditor/eq/BandTypes.h"
#include "eqeditor/eq/CurveCache.h"
#include "eqeditor/eq/PaintPass.h"

namespace equi
{
/** Draws the frames of the curve panel. The analysers run for as long as it lives; all else is the render thread's. */
class PanelPainter
{
public:
    PanelPainter (EqViewModel&, Language);

    void paint (const PaintPass&);

private:
    /** One analyser's curve. Which of its points are drawn is chosen anew only every few frames. */
    class Spectrum
    {
    public:
        struct Keys
        {
            Settings::Key isShown, fill, bottomFill, line, thickness, topProportion;
        };

        Spectrum (dsp1d::SpectrumDisplayKernel& source, dsp1d::FreqAxis& axis, Keys settingsKeys)
            : plot (source, axis), keys (settingsKeys)
        {}

        void draw (const PaintPass&);

    private:
        const std::vector<unsigned>& choosePoints (const std::vector<float>& values);

        agui::CurvePlot plot;
        const Keys keys;
        std::vector<unsigned> points;
        unsigned paintCount = 0;
    };

    const Language language;
    dsp1d::FreqAxis axis;
    Spectrum inputSpectrum, outputSpectrum;
    CurveCache curves;
};
} // namespace equi
