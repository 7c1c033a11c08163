#pragma once

#include "canvas/gl/ProgramBase.h"

// The canvas's programs and their own uniforms. Lengths are logical pixels: `lineRadius` is half a line's width, and
// `dpiScale` the device pixels to a logical pixel. CanvasGLResources says which shaders make which program.

namespace scprivate
{
/** Writes each pixel's distance from the nearest centre line as its depth. */
struct PreStrokeProgram : ProgramBase
{
    using ProgramBase::ProgramBase;

    const Uniform lineRadius = uniform ("line_radius");
};

/** Solid and dashed lines. */
struct StrokeProgram : ColorfulProgramBase
{
    using ColorfulProgramBase::ColorfulProgramBase;

    const Uniform lineRadius = uniform ("line_radius");
    const Uniform dpiScale = uniform ("dpi_scale");
    const Uniform dashDecl = uniform ("dash_decl");
};

/** The band along a polygon's edge. */
struct FillEdgeAAProgram : ColorfulProgramBase
{
    using ColorfulProgramBase::ColorfulProgramBase;

    const Uniform lineRadius = uniform ("line_radius");
    const Uniform dpiScale = uniform ("dpi_scale");
};

/** The inside of a polygon. */
struct FillProgram : ColorfulProgramBase
{
    using ColorfulProgramBase::ColorfulProgramBase;
};

/** Discs. */
struct FillRoundProgram : ColorfulProgramBase
{
    using ColorfulProgramBase::ColorfulProgramBase;

    const Uniform dpiScale = uniform ("dpi_scale");
};

/** Outlined discs. */
struct StrokeFillRoundProgram : ProgramBase
{
    using ProgramBase::ProgramBase;

    const Uniform lineRadius = uniform ("line_radius");
    const Uniform dpiScale = uniform ("dpi_scale");
    const Uniform strokeColor = uniform ("stroke_color");
    const Uniform fillColor = uniform ("fill_color");
};

/** Grid lines that fade towards the borders. */
struct PqeGridProgram : ProgramBase
{
    using ProgramBase::ProgramBase;

    void setEdgeColour (const Rgba& colour) const { hsvaEdge.set (rgbaToHsva (colour)); }
    void setCenterColour (const Rgba& colour) const { hsvaCenter.set (rgbaToHsva (colour)); }

    const Uniform edgeSize = uniform ("edge_size");
    const Uniform lineRadius = uniform ("line_radius");
    const Uniform dpiScale = uniform ("dpi_scale");
    const Uniform hsvaEdge = uniform ("hsva_edge");
    const Uniform hsvaCenter = uniform ("hsva_center");
};

/** Glyphs from a distance-field atlas. */
struct SdfTextProgram : ColorfulProgramBase
{
    using ColorfulProgramBase::ColorfulProgramBase;

    const Uniform dpiScale = uniform ("dpi_scale");
    const Uniform atlasSupersample = uniform ("atlas_supersample");
    const Uniform glyphAtlas = uniform ("glyph_atlas");
};

/** Text from an image of its coverage. */
struct SimpleTextProgram : ColorfulProgramBase
{
    using ColorfulProgramBase::ColorfulProgramBase;

    const Uniform dpiScale = uniform ("dpi_scale");
    const Uniform textImg = uniform ("text_img");
};

/** A textured quad. */
struct ImageProgram : ProgramBase
{
    using ProgramBase::ProgramBase;

    const Uniform image = uniform ("image");
    const Uniform imageAlpha = uniform ("image_alpha");
};

/** A spectrogram from evenly spaced bins. */
struct LinDataSpectrumProgram : ProgramBase
{
    using ProgramBase::ProgramBase;

    const Uniform image = uniform ("image");
    const Uniform imageAlpha = uniform ("image_alpha");
    const Uniform halfFs = uniform ("half_fs");
    const Uniform minFreq = uniform ("min_freq");
    const Uniform maxFreq = uniform ("max_freq");
    const Uniform minDb = uniform ("min_db");
    const Uniform maxDb = uniform ("max_db");
    const Uniform isLinear = uniform ("is_linear");
};

/** A spectrogram from logarithmically spaced bins. */
struct LogDataSpectrumProgram : ProgramBase
{
    using ProgramBase::ProgramBase;

    const Uniform image = uniform ("image");
    const Uniform imageAlpha = uniform ("image_alpha");
    const Uniform displayFreqRange = uniform ("display_freq_range");
    const Uniform dataFreqRange = uniform ("data_freq_range");
    const Uniform dbRange = uniform ("db_range");
};

/** A fill and its outline in one pass. */
struct StrokeFillProgram : ProgramBase
{
    using ProgramBase::ProgramBase;

    const Uniform lineRadius = uniform ("line_radius");
    const Uniform dpiScale = uniform ("dpi_scale");
    const Uniform strokeColor = uniform ("stroke_color");
    const Uniform fillColor = uniform ("fill_color");
};

/** A fill and its soft edge in one pass. */
struct FillWithAAEdgeOnceProgram : ColorfulProgramBase
{
    using ColorfulProgramBase::ColorfulProgramBase;

    const Uniform dpiScale = uniform ("dpi_scale");
};

/** The three-colour background of the EQ displays. */
struct PqeBgProgram : ProgramBase
{
    using ProgramBase::ProgramBase;

    void setColours (const Rgba& top, const Rgba& centre, const Rgba& bottom) const
    {
        hsvaTop.set (rgbaToHsva (top));
        hsvaCenter.set (rgbaToHsva (centre));
        hsvaBottom.set (rgbaToHsva (bottom));
    }

    const Uniform edgeRatio = uniform ("edge_ratio");
    const Uniform hsvaTop = uniform ("hsva_top");
    const Uniform hsvaCenter = uniform ("hsva_center");
    const Uniform hsvaBottom = uniform ("hsva_bottom");
};
} // namespace scprivate
