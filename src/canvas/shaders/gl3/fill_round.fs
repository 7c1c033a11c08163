// A disc.

#lqv_include "linear_gradient.glsl"

uniform float dpi_scale;

in vec2 frag_logic_coord;
in vec2 center_pos;
in float round_radius;

out vec4 frag_color;

void main()
{
    float inside = round_radius - distance(frag_logic_coord, center_pos);
    frag_color = paint(frag_logic_coord, clamp(inside * dpi_scale + 0.5, 0.0, 1.0));
}
