#pragma once

#include "eqeditor/eq/CurveCache.h"
#include "eqeditor/eq/PaintPass.h"

// The layers of the curve panel that show the bands. Render thread.
namespace equi
{
/** The pan of a band that works on both channels, unless it is centred. */
void drawPlacementLabel (const PaintPass&, int band);

/** The band's outline, and if it is enabled its fill or its dynamic range. */
void drawBandCurve (const PaintPass&, int band, const CurveCache::Band&);

/** Returns whether the mouse is on one of them, which a dot then marks. */
bool drawTotalCurves (const PaintPass&, const CurveCache::Totals&);

void drawHandle (const PaintPass&, int band);

/** Moves the edges to where an outline one pixel wide is sharp. `scale` is device pixels to a logical pixel. */
juce::Rectangle<float> snapRectangleToPixels (juce::Rectangle<float>, float scale) noexcept;
} // namespace equi
