// A glyph. The atlas holds distances from -512 to 512 texels, positive outside.

#lqv_include "linear_gradient.glsl"

uniform float dpi_scale;
uniform int atlas_supersample;
uniform sampler2D glyph_atlas;

in vec2 frag_logic_coord;
in vec2 frag_tex_coord;

out vec4 frag_color;

void main()
{
    float texels = (texture(glyph_atlas, frag_tex_coord).r - 0.5) * 1024.0;
    frag_color = paint(frag_logic_coord, clamp(0.5 - texels * dpi_scale / float(atlas_supersample), 0.0, 1.0));
}
