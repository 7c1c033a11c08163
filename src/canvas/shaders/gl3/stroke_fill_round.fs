// A filled disc with an outline centred on its circle.

uniform float line_radius;
uniform float dpi_scale;
uniform vec4 stroke_color;
uniform vec4 fill_color;

in vec2 frag_logic_coord;
in vec2 center_pos;
in float round_radius;

out vec4 frag_color;

void main()
{
    float outside = distance(frag_logic_coord, center_pos) - round_radius;
    vec4 base = outside > 0.0 ? vec4(stroke_color.rgb, 0.0) : fill_color;
    frag_color = mix(base, stroke_color, clamp((line_radius - abs(outside)) * dpi_scale + 0.5, 0.0, 1.0));
}
