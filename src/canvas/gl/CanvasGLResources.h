/*
 * Holds the shaders, programs, buffers and vertex arrays that a canvas draws with, as members that
 * build themselves. C++ initialises members in the order of their declaration, and this set
 * depends on it: shaders precede the programs linked from their ids, and buffers and programs
 * precede the vertex arrays that connect them. The layouts describe how the floats of a vertex map
 * to attribute names. Several programs share one buffer by reading it through vertex arrays of
 * their own.
 */
#pragma once

#include "canvas/gl/Programs.h"
#include "canvas/text/GlyphAtlas.h"

#include <cstdint>
#include <map>
#include <memory>

class SimpleCanvas;

namespace scprivate
{
/** A shader of shaders/gl3, compiled. Its extension tells its type. */
struct CanvasShader : juce::ext::GLShader
{
    // A name that ends in ".vs" makes a vertex shader, and any other a fragment shader.
    explicit CanvasShader (const juce::String& name);
};

struct VertexBuffer : juce::ext::GLBuffer
{
    VertexBuffer() : GLBuffer (juce::gl::GL_ARRAY_BUFFER) {}
};

struct IndexBuffer : juce::ext::GLBuffer
{
    IndexBuffer() : GLBuffer (juce::gl::GL_ELEMENT_ARRAY_BUFFER) {}
};

/** Vertices made of floats. The attributes follow each other from the start of a vertex, and need not fill it. */
struct VertexLayout
{
    struct Attribute
    {
        // Null marks a slot that is not used.
        const char* name = nullptr;
        int floats = 0;
    };

    // Sets the stride, so it must match the vertex type in the buffer even where the attributes
    // read less of it.
    int floatsPerVertex;
    // Slots left out of an initialiser keep a null name and no floats, which VertexInput passes
    // over.
    Attribute attributes[3];
};

/** A vertex array that feeds a program from a buffer. */
struct VertexInput : juce::ext::GLVertexArray
{
    // The array refers to the buffer by its id, so new data may be uploaded later without building
    // the array again. The layout is read only here.
    VertexInput (const VertexBuffer& buffer, const ProgramBase& program, const VertexLayout& layout);
};

namespace layouts
{
// Strides over all four floats of a StrokeVertex, 16 bytes, but leaves its progress unread. That
// lets it share a buffer with the stroke layout.
inline constexpr VertexLayout preStroke { 4, { { "logic_pos", 2 }, { "center_dist", 1 } } };
inline constexpr VertexLayout stroke { 4, { { "logic_pos", 2 }, { "center_dist", 1 }, { "route_progress", 1 } } };
// The same StrokeVertex, with its distance going to an attribute of another name.
inline constexpr VertexLayout edge { 4, { { "logic_pos", 2 }, { "edge_dist", 1 } } };
inline constexpr VertexLayout fill { 2, { { "in_pos", 2 } } };
// Follows RoundVertex: position at byte 0, centre at 8 and radius at 16, with 20 bytes to a
// vertex.
inline constexpr VertexLayout round { 5, { { "in_pos", 2 }, { "in_center_pos", 2 }, { "in_radius", 1 } } };
// One attribute of four floats takes both points of a TextVertex at once.
inline constexpr VertexLayout text { 4, { { "in_pos_and_tex_coord", 4 } } };
inline constexpr VertexLayout image { 4, { { "in_pos_and_tex", 4 } } };
inline constexpr VertexLayout spectrum { 4, { { "in_pos", 2 }, { "norm_time_pos", 1 }, { "norm_spec_pos", 1 } } };
// Three floats make a stride of 12 bytes, with the ratio at byte 8.
inline constexpr VertexLayout background { 3, { { "in_pos", 2 }, { "h_ratio", 1 } } };
} // namespace layouts

/** Everything that a canvas owns in one OpenGL context, which must be current when the set is built and destroyed. */
struct CanvasGLResources
{
    // Takes a new serial and creates the text texture. The other OpenGL objects come from the
    // member initialisers below.
    CanvasGLResources();

    /** Gives the canvas a new set, in place of any that it had. */
    static void create (SimpleCanvas& canvas);

    /** Tells this set from those of other contexts, earlier ones of the same canvas included. Never 0. */
    const std::uint64_t serial;

    // One upload to this buffer serves a depth pre-pass and the colour pass after it.
    VertexBuffer strokeVertexBuffer;
    IndexBuffer strokeIndexBuffer, quadIndexBuffer;

    const CanvasShader preStrokeVS { "stroke_pre.vs" }, preStrokeFS { "stroke_pre.fs" };
    const PreStrokeProgram preStrokeProgram { preStrokeVS.id, preStrokeFS.id };
    // Attribute locations belong to a program, so a second program that reads this buffer gets its
    // own vertex array.
    const VertexInput preStrokeVAO { strokeVertexBuffer, preStrokeProgram, layouts::preStroke };

    const CanvasShader strokeVS { "stroke.vs" }, strokeFS { "stroke.fs" };
    const StrokeProgram strokeProgram { strokeVS.id, strokeFS.id };
    const VertexInput strokeVAO { strokeVertexBuffer, strokeProgram, layouts::stroke };

    const CanvasShader fillEdgeAAVS { "fill_edge_aa.vs" }, fillEdgeAAFS { "fill_edge_aa.fs" };
    const FillEdgeAAProgram fillEdgeAAProgram { fillEdgeAAVS.id, fillEdgeAAFS.id };
    // Reads the stroke buffer as well, so an upload for one of these programs replaces what the
    // others would draw.
    const VertexInput fillEdgeAAVAO { strokeVertexBuffer, fillEdgeAAProgram, layouts::edge };

    VertexBuffer fillVertexBuffer;
    IndexBuffer fillIndexBuffer;
    const CanvasShader fillVS { "fill.vs" }, fillFS { "fill.fs" };
    const FillProgram fillProgram { fillVS.id, fillFS.id };
    const VertexInput fillVAO { fillVertexBuffer, fillProgram, layouts::fill };

    VertexBuffer roundVertexBuffer;
    IndexBuffer roundIndexBuffer;
    // Linked into both of the following programs, so a change to its inputs or outputs affects the
    // two fragment shaders alike.
    const CanvasShader roundVS { "round.vs" };
    const CanvasShader fillRoundFS { "fill_round.fs" }, strokeFillRoundFS { "stroke_fill_round.fs" };
    const FillRoundProgram fillRoundProgram { roundVS.id, fillRoundFS.id };
    const VertexInput fillRoundVAO { roundVertexBuffer, fillRoundProgram, layouts::round };
    const StrokeFillRoundProgram strokeFillRoundProgram { roundVS.id, strokeFillRoundFS.id };
    // Same buffer and layout as fillRoundVAO, but with locations looked up in the other program.
    const VertexInput strokeFillRoundVAO { roundVertexBuffer, strokeFillRoundProgram, layouts::round };

    // Draws with strokeVAO.
    const CanvasShader gridFS { "pqe_stroke_grid.fs" };
    const PqeGridProgram gridProgram { strokeVS.id, gridFS.id };

    VertexBuffer textVertexBuffer;
    const CanvasShader sdfTextVS { "sdf_text.vs" }, sdfTextFS { "sdf_text.fs" };
    const SdfTextProgram sdfTextProgram { sdfTextVS.id, sdfTextFS.id };
    const VertexInput textVAO { textVertexBuffer, sdfTextProgram, layouts::text };

    const CanvasShader simpleTextVS { "simple_text.vs" }, simpleTextFS { "simple_text.fs" };
    const SimpleTextProgram simpleTextProgram { simpleTextVS.id, simpleTextFS.id };
    // The constructor's body creates it, 10 by 10 with a single red channel of bytes.
    GLTexture textTexture;

    VertexBuffer imageVertexBuffer;
    const CanvasShader imageVS { "image.vs" }, imageFS { "image.fs" };
    const ImageProgram imageProgram { imageVS.id, imageFS.id };
    const VertexInput imageVAO { imageVertexBuffer, imageProgram, layouts::image };

    VertexBuffer spectrumVertexBuffer;
    const CanvasShader spectrumVS { "spectrum.vs" };
    // Two ways to colour the same geometry: both programs use one vertex shader, one buffer and
    // one layout, so the same vertices serve either.
    const CanvasShader linSpectrumFS { "spectrum_lindata.fs" }, logSpectrumFS { "spectrum_logdata.fs" };
    const LinDataSpectrumProgram linSpectrumProgram { spectrumVS.id, linSpectrumFS.id };
    const LogDataSpectrumProgram logSpectrumProgram { spectrumVS.id, logSpectrumFS.id };
    const VertexInput linSpectrumVAO { spectrumVertexBuffer, linSpectrumProgram, layouts::spectrum };
    const VertexInput logSpectrumVAO { spectrumVertexBuffer, logSpectrumProgram, layouts::spectrum };

    const CanvasShader strokeFillVS { "stroke_fill.vs" }, strokeFillFS { "stroke_fill.fs" };
    const StrokeFillProgram strokeFillProgram { strokeFillVS.id, strokeFillFS.id };
    // Another reader of strokeVertexBuffer, here with the edge layout.
    const VertexInput strokeFillVAO { strokeVertexBuffer, strokeFillProgram, layouts::edge };

    // Filled apart from the stroke buffer, though its vertex array uses the same edge layout of
    // four floats.
    VertexBuffer aaOnceVertexBuffer;
    IndexBuffer aaOnceIndexBuffer;
    const CanvasShader aaOnceVS { "fill_with_aa_edge_once.vs" }, aaOnceFS { "fill_with_aa_edge_once.fs" };
    const FillWithAAEdgeOnceProgram aaOnceProgram { aaOnceVS.id, aaOnceFS.id };
    const VertexInput aaOnceVAO { aaOnceVertexBuffer, aaOnceProgram, layouts::edge };

    VertexBuffer bgVertexBuffer;
    const CanvasShader bgVS { "pqe_fill_bg.vs" }, bgFS { "pqe_fill_bg.fs" };
    const PqeBgProgram bgProgram { bgVS.id, bgFS.id };
    const VertexInput bgVAO { bgVertexBuffer, bgProgram, layouts::background };

    int nextAtlasId = 0;
    // Members are destroyed in reverse order, so the atlases go first, while the rest of the set
    // still exists. Like the rest, they go with the set, so an atlas doesn't outlive it here.
    std::map<int, std::unique_ptr<GlyphAtlas>> glyphAtlases;
};
} // namespace scprivate
