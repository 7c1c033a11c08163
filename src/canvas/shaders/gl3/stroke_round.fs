// One disc, given by uniforms.

#lqv_include "linear_gradient.glsl"

uniform float dpi_scale;
uniform vec2 round_center_pos;
uniform float round_radius;

in vec2 frag_logic_coord;

out vec4 frag_color;

void main()
{
    float inside = round_radius - distance(frag_logic_coord, round_center_pos);
    frag_color = paint(frag_logic_coord, clamp(inside * dpi_scale + 0.5, 0.0, 1.0));
}
