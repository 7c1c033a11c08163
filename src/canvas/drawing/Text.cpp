/*
 * Lays out runs of text as glyph quads and draws them in one call, from an atlas made earlier and
 * named by its id. The atlases are kept in the context's resources, so none can be made or found
 * without them.
 */
#include "canvas/SimpleCanvas.h"
#include "canvas/drawing/DrawPass.h"
#include "canvas/text/TextLayout.h"

using namespace scprivate;

int SimpleCanvas::createGlyphAtlas (const void* fontData, size_t fontBytes, bool bitmapOnly, float pixelSize,
                                    int sizeClass, int supersample)
{
    if (resources == nullptr)
        return -1;

    auto atlas = std::make_unique<GlyphAtlas> (std::span (static_cast<const char*> (fontData), fontBytes), bitmapOnly,
                                               pixelSize, sizeClass, supersample);
    // An unusable atlas is dropped before an id is spent on it.
    if (!atlas->isUsable())
        return -1;

    // Deleting an atlas does not wind this counter back, so an old id finds nothing instead of a
    // newer atlas.
    const int id = resources->nextAtlasId++;
    resources->glyphAtlases[id] = std::move (atlas);
    return id;
}

bool SimpleCanvas::deleteGlyphAtlas (int atlasId)
{
    return resources != nullptr && resources->glyphAtlases.erase (atlasId) > 0;
}

SimpleCanvas::Rect SimpleCanvas::drawText (int atlasId, const TextRun& run)
{
    // The result is empty if the canvas cannot draw or the id is unknown, and front() must not be
    // called on it then.
    const auto placed = drawRuns (atlasId, { &run, 1 });
    return placed.empty() ? Rect() : placed.front();
}

std::vector<SimpleCanvas::Rect> SimpleCanvas::layoutSdfText (int atlasId, const std::vector<TextRun>& runs)
{
    return drawRuns (atlasId, runs);
}

std::vector<SimpleCanvas::Rect> SimpleCanvas::drawRuns (int atlasId, std::span<const TextRun> runs)
{
    if (!canDraw() || !resources->glyphAtlases.contains (atlasId))
        return {};

    auto& atlas = *resources->glyphAtlases.at (atlasId);
    auto& mesh = meshes->glyphs.clear();
    // Gathered from all the runs before the first is laid out, so each layout call gets the full
    // set.
    collectCodePoints (meshes->neededGlyphs, runs);

    std::vector<Rect> placed;
    placed.reserve (runs.size());

    for (const auto& run : runs)
        placed.push_back (layOutRun (mesh, atlas, run, meshes->neededGlyphs, renderingScale));

    // Without any quads nothing is drawn, but the rectangles are still returned.
    if (upload (mesh, resources->textVertexBuffer, resources->quadIndexBuffer))
    {
        const auto& program = resources->sdfTextProgram;
        const DrawPass pass (resources->textVAO, resources->quadIndexBuffer.id, program);
        // The texture unit bound here must match the 0 given to glyphAtlas below.
        const ScopedActiveTextureBinding texture (juce::gl::GL_TEXTURE0, atlas.getTexture().id);
        setPaintUniforms (program);
        program.dpiScale.set (dpiScale());
        program.atlasSupersample.set (atlas.getSupersample());
        program.glyphAtlas.set (0);
        pass.draw (mesh);
    }

    return placed;
}
