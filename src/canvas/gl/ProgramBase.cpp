/*
 * Links a shader pair into a program with fixed attribute locations, and sends values to its
 * uniforms. The base constructor links before the uniform members of derived programs are
 * initialised, so their lookups by name find the finished lists. After a failed link those lists
 * are empty, each location is -1, and GL ignores what is set.
 */
#include "canvas/gl/ProgramBase.h"

using namespace juce::gl;

namespace scprivate
{
namespace
{
/** Names that share a location never meet in one shader. */
constexpr std::pair<const char*, GLuint> attributeLocations[] {
    { "logic_pos", 0 },   { "in_pos", 0 },    { "in_pos_and_tex", 0 }, { "in_pos_and_tex_coord", 0 },
    { "center_dist", 1 }, { "edge_dist", 1 }, { "in_center_pos", 1 },  { "norm_time_pos", 1 },
    { "h_ratio", 1 },     { "in_radius", 2 }, { "route_progress", 2 }, { "norm_spec_pos", 2 },
    { "tangent", 3 }
};
} // namespace

// clang-format off
void Uniform::set (int value) const                         { glUniform1i (location, value); }
void Uniform::set (float value) const                       { glUniform1f (location, value); }
void Uniform::set (juce::Point<float> value) const          { glUniform2f (location, value.x, value.y); }
void Uniform::set (const std::array<float, 4>& value) const { glUniform4fv (location, 1, value.data()); }
void Uniform::set (const std::array<float, 9>& value) const { glUniformMatrix3fv (location, 1, GL_FALSE, value.data()); }
// clang-format on

ProgramBase::ProgramBase (GLuint vertexShader, GLuint fragmentShader)
{
    attach (vertexShader);
    attach (fragmentShader);

    // Bindings take effect at the next link, so they must precede it. GL ignores names that the
    // shaders don't use.
    for (const auto& [name, location] : attributeLocations)
        glBindAttribLocation (id, location, name);

    link();
    canvasSize = uniform ("canvas_size");
    transform = uniform ("transform");
}

void ColorfulProgramBase::setColourUniforms (bool useGradient, const Rgba& singleColour, const Rgba& gradColour1,
                                             juce::Point<float> gradPoint1, const Rgba& gradColour2,
                                             juce::Point<float> gradPoint2) const
{
    // A gradient between equal colours is sent as one colour: with red at both ends, single_color
    // becomes red and singleColour is not used.
    if (!useGradient || gradColour1 == gradColour2)
    {
        useGradColor.set (0);
        singleColor.set (useGradient ? gradColour1 : singleColour);
        return;
    }

    useGradColor.set (1);
    gradHsva1.set (rgbaToHsva (gradColour1));
    gradHsva2.set (rgbaToHsva (gradColour2));
    gradPos1.set (gradPoint1);
    gradPos2.set (gradPoint2);
}
} // namespace scprivate
