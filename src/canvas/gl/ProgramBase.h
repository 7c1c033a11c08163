#pragma once

#include "canvas/gl/Colours.h"
#include "canvas/gl/GLObjects.h"

namespace scprivate
{
/** A uniform of one program, which must be current when it is set. Setting one that the program lacks does nothing. */
struct Uniform
{
    GLint location = -1;

    void set (int value) const;
    void set (float value) const;
    void set (juce::Point<float> value) const;
    void set (const std::array<float, 4>& value) const;

    /** A mat3, from its columns. */
    void set (const std::array<float, 9>& value) const;
};

/** A linked program whose vertex shader maps logical pixels to the canvas.

    An attribute has the same location in every program, so programs can share a vertex array. A program that failed to
    link has no variables, and draws nothing.
*/
class ProgramBase : public juce::ext::GLProgram
{
public:
    /** The shaders stay with their owners. */
    ProgramBase (GLuint vertexShader, GLuint fragmentShader);

    Uniform canvasSize, transform;

protected:
    Uniform uniform (const char* name) const { return { getUniform (name).location }; }
};

/** A program that paints in one colour or with a gradient. */
class ColorfulProgramBase : public ProgramBase
{
public:
    using ProgramBase::ProgramBase;

    /** The points are transformed ones. The program must be current. */
    void setColourUniforms (bool useGradient, const Rgba& singleColour, const Rgba& gradColour1,
                            juce::Point<float> gradPoint1, const Rgba& gradColour2,
                            juce::Point<float> gradPoint2) const;

private:
    const Uniform useGradColor = uniform ("use_grad_color"), singleColor = uniform ("single_color");
    const Uniform gradHsva1 = uniform ("grad_hsva1"), gradHsva2 = uniform ("grad_hsva2");
    const Uniform gradPos1 = uniform ("grad_pos1"), gradPos2 = uniform ("grad_pos2");
};
} // namespace scprivate
