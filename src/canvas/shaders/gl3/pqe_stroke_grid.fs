// A grid line, which fades from one colour to another towards the borders of the canvas.

#lqv_include "color_utils.glsl"

uniform vec2 canvas_size;
uniform vec2 edge_size;
uniform float line_radius;
uniform float dpi_scale;
uniform vec4 hsva_edge;
uniform vec4 hsva_center;

in vec2 frag_logic_coord;
in float frag_center_dist;

out vec4 frag_color;

// 0 at both ends of the extent, and 1 between the two bands.
float fade(float pos, float extent, float first_band, float last_band)
{
    if (pos < first_band)
        return clamp(pos / first_band, 0.0, 1.0);
    if (pos >= extent - last_band)
        return clamp((extent - pos) / last_band, 0.0, 1.0);
    return 1.0;
}

void main()
{
    vec4 hsva = hsva_center;
    if (hsva_edge != hsva_center)
    {
        float across = fade(frag_logic_coord.x, canvas_size.x, edge_size.x, edge_size.x);
        float down = fade(frag_logic_coord.y, canvas_size.y, edge_size.y / 4.0, edge_size.y);
        hsva = hsv_mix(hsva_edge, hsva_center, across * down);
    }

    float coverage = clamp(0.5 - (frag_center_dist - line_radius) * dpi_scale, 0.0, 1.0);
    frag_color = vec4(hsv2rgb(hsva.xyz), hsva.w * coverage);
}
