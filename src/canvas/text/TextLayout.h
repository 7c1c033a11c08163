#pragma once

#include "canvas/geometry/Shapes.h"
#include "canvas/text/GlyphAtlas.h"

namespace scprivate
{
/** Replaces the list with the characters that the runs use. */
void collectCodePoints (CodePoints& codePoints, std::span<const TextRun> runs);

/** Adds a quad for each glyph of the run, without kerning, and returns the line's rectangle.

    The start and the baseline lie on device pixels, of which `scale` make a logical one.
*/
juce::Rectangle<float> layOutRun (Mesh<TextVertex>& mesh, GlyphAtlas& atlas, const TextRun& run,
                                  const CodePoints& needed, float scale);
} // namespace scprivate
