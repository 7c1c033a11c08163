// A shape together with its edge. The distance is negative inside.

#lqv_include "linear_gradient.glsl"
#lqv_include "pixel_cover.glsl"

uniform float dpi_scale;

in vec2 frag_logic_coord;
in float frag_edge_dist;

out vec4 frag_color;

void main()
{
    frag_color = paint(frag_logic_coord, clamp(0.5 - frag_edge_dist * dpi_scale, 0.0, 1.0));
}
