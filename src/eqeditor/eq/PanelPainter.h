#pragma once

#include "eqeditor/eq/BandTypes.h"
#include "eqeditor/eq/CurveCache.h"
#include "eqeditor/eq/PaintPass.h"
#include "eqeditor/plot/PlotLayers.h"

namespace equi
{
/** Draws the frames of the curve panel. The analysers run for as long as it lives; all else is the render thread's. */
class PanelPainter
{
public:
    PanelPainter (EqViewModel&, Language);

    void paint (const PaintPass&);

private:
    /** One analyser's curve, and the settings that give it its look. */
    class Spectrum
    {
    public:
        struct Keys
        {
            Settings::Key isShown, fill, bottomFill, line, thickness, topProportion;
        };

        Spectrum (dsp1d::SpectrumDisplayKernel& source, dsp1d::FreqAxis& axis, Keys settingsKeys)
            : curve (source, axis), keys (settingsKeys)
        {}

        void draw (const PaintPass&);

    private:
        LiveSpectrum curve;
        const Keys keys;
    };

    const Language language;
    dsp1d::FreqAxis axis;
    Spectrum inputSpectrumPlot, outputSpectrumPlot;
    CurveCache curves;
};
} // namespace equi
