#pragma once

#include "canvas/drawing/CanvasState.h"

#include <memory>
#include <span>

namespace scprivate
{
class ColorfulProgramBase;
class ProgramBase;
struct CanvasGLResources;
struct CanvasMeshes;
} // namespace scprivate

/** The drawing handle that a canvas's paint hooks receive.

    Coordinates are logical pixels of the painted component. Every operation builds its triangles anew and draws them at
    once, so prefer one call with a list to many calls. Edges are anti-aliased by a distance that each vertex carries.

    Use it only inside the hooks of its master and slaves, where its context is current. Outside a frame nothing is
    drawn. Operations report nothing, and throw only std::bad_alloc.
*/
class SimpleCanvas
{
public:
    using Point = juce::Point<float>;
    using Rect = juce::Rectangle<float>;

    SimpleCanvas();
    ~SimpleCanvas();

    //==================================================================================================================
    /** Pushes a copy of the state. */
    void save();

    /** Pops the state; the first one always stays. */
    void restore() noexcept;

    /** Calls restore() at the end of its scope. */
    struct ScopedStateRestore
    {
        explicit ScopedStateRestore (SimpleCanvas& owner) noexcept : canvas (owner) {}
        ScopedStateRestore (const ScopedStateRestore&) = delete;
        ~ScopedStateRestore() { canvas.restore(); }

        SimpleCanvas& canvas;
    };

    /** Saves the state now, and restores it when the result goes out of scope. */
    [[nodiscard]] ScopedStateRestore scopedSave()
    {
        save();
        return ScopedStateRestore (*this);
    }

    const CanvasState& getState() const noexcept { return states.back(); }

    /** Moves the origin. */
    void translate (float tx, float ty) noexcept;

    void setStrokeStyle0 (CapStyle cap) noexcept { states.back().capStyle = cap; }
    void setStrokeStyle1 (JoinStyle join) noexcept { states.back().joinStyle = join; }
    void setLineWidth (float width) noexcept { states.back().lineWidth = width; }

    /** A gap of 0 gives a solid line again. */
    void setDashPattern (float dash, float gap) noexcept { states.back().dash = { dash, gap, 0.0f, 0.0f }; }

    /** Ends a gradient. */
    void setColour (juce::Colour colour) noexcept;

    /** The colours are mixed in HSV, with the hue going the short way round. Equal points give the first colour. */
    void setLinearGradient (juce::Colour colour1, Point point1, juce::Colour colour2, Point point2) noexcept;

    //==================================================================================================================
    /** Where the lines of one call overlap, they are blended only once. */
    void strokePolylines (const PolygonList& lines);
    void strokePolyline (const Polyline& line);

    /** The stroke is centred on the edges. With `snapToPixels` it lies inside them, on whole device pixels. */
    void strokeRects (const std::vector<Rect>& rects, bool snapToPixels);
    void strokeRect (Rect rect, bool snapToPixels);

    /** A plus sign reaching `arm` to each side, at every pair of an x and a y. */
    void strokeGrid (std::span<const float> xs, std::span<const float> ys, float arm);

    /** Lines as long as the canvas, which fade towards the borders of the master.

        Call setLinearGradient (edge colour, {}, centre colour, { fade width, fade height }) first.
    */
    void drawEqGrid (std::span<const float> xs, std::span<const float> ys);

    //==================================================================================================================
    void fillPolygons (const std::vector<FillPolygon>& polygons);
    void fillPolygon (const FillPolygon& polygon);

    void fillRects (const std::vector<Rect>& rects);
    void fillRect (Rect rect);

    void fillTriangles (const std::vector<TriangleItem>& triangles);
    void fillTriangle (Point a, Point b, Point c);

    /** Where discs overlap, they are blended twice. */
    void fillCircles (const std::vector<CircleItem>& circles);
    void fillCircle (Point centre, float radius);

    /** Fills and outlines in one pass. Of the state it uses the line width, but not the colour. */
    void strokeFillRects (const std::vector<Rect>& rects, juce::Colour stroke, juce::Colour fill);

    /** The centre colour, blending into the other two over `edgeRatio` of the height at either end. */
    void fillEqBackground (Rect area, juce::Colour top, juce::Colour centre, juce::Colour bottom, float edgeRatio);

    //==================================================================================================================
    /** Prepares a font for drawText(), until the context closes. Call it from a context-created hook.

        @param fontData     is not copied, and must outlive the atlas
        @param bitmapOnly   takes the distances from the glyphs' pixels rather than from their outlines
        @param sizeClass    0 to 5: a texture of 256x256, 256x512, 512x512, 1024x1024, 1024x2048 or 2048x2048. It needs
                            a cell, as wide as a line is high, for each distinct character of one drawing call.
        @param supersample  texels to a logical pixel
        @returns the id of the atlas, or -1 if the font cannot be read or the texture has no room for a glyph
    */
    int createGlyphAtlas (const void* fontData, size_t fontBytes, bool bitmapOnly, float pixelSize, int sizeClass,
                          int supersample);

    /** False if there is no such atlas. */
    bool deleteGlyphAtlas (int atlasId);

    /** Draws in the state's colour, and returns where the line landed. An unknown atlas draws nothing. */
    Rect drawText (int atlasId, const TextRun& run);

    /** Draws all runs in one pass, and returns a rectangle for each; none for an unknown atlas. */
    std::vector<Rect> layoutSdfText (int atlasId, const std::vector<TextRun>& runs);

    //==================================================================================================================
    // For the master.

    void setCanvasSize (float width, float height) noexcept { size = { width, height }; }

    /** Device pixels to a logical pixel. */
    void setRenderingScale (float scale) noexcept { renderingScale = scale; }
    float getRenderingScale() const noexcept { return renderingScale; }

    /** Blending is on between these two. */
    void beginFrame();
    void endFrame();

    /** Null while there is no context. */
    scprivate::CanvasGLResources* getResources() const noexcept { return resources.get(); }
    void setResources (std::unique_ptr<scprivate::CanvasGLResources> newResources);
    void releaseResources();

private:
    struct BlendState
    {
        int sourceRgb = 0, sourceAlpha = 0, destinationRgb = 0, destinationAlpha = 0;
        bool enabled = false;
    };

    bool canDraw() const noexcept { return frameActive && resources != nullptr; }
    float dpiScale() const noexcept { return renderingScale * getState().density; }
    float lineRadius() const noexcept { return getState().lineWidth / 2.0f; }
    float fillFringe() const noexcept;

    // Each of these expects the program to be current.
    void setPlacementUniforms (const scprivate::ProgramBase& program) const;
    void setPaintUniforms (const scprivate::ColorfulProgramBase& program) const;

    void strokeLines (std::span<const Polyline> lines);
    void strokeRings (std::span<const Rect> rects, bool snapToPixels);
    void fillBands (std::span<const FillPolygon> polygons);
    void fillDiscs (std::span<const CircleItem> circles);
    std::vector<Rect> drawRuns (int atlasId, std::span<const TextRun> runs);

    // These work on the meshes as they stand.
    juce::Rectangle<int> edgeMeshInDevicePixels() const;
    void drawDepthPrePass (float radius);
    void drawStrokeColour (unsigned indexBuffer);
    void drawBandOutlines();
    void drawBandInsides();
    void fillRings();

    Point size;
    float renderingScale = 1.0f;
    bool frameActive = false;
    std::vector<CanvasState> states { 1 };
    BlendState savedBlend;
    std::unique_ptr<scprivate::CanvasMeshes> meshes;
    std::unique_ptr<scprivate::CanvasGLResources> resources;
};
