// A filled shape with an outline centred on its edge.

uniform float line_radius;
uniform float dpi_scale;
uniform vec4 stroke_color;
uniform vec4 fill_color;

in float frag_edge_dist;

out vec4 frag_color;

void main()
{
    vec4 base = frag_edge_dist > 0.0 ? vec4(stroke_color.rgb, 0.0) : fill_color;
    frag_color = mix(base, stroke_color, clamp((line_radius - abs(frag_edge_dist)) * dpi_scale + 0.5, 0.0, 1.0));
}
