// A flat centre colour that blends into other colours at the top and at the bottom.

#lqv_include "color_utils.glsl"

uniform vec4 hsva_top;
uniform vec4 hsva_center;
uniform vec4 hsva_bottom;
uniform float edge_ratio;

in float frag_h_ratio;

out vec4 frag_color;

void main()
{
    float band = max(edge_ratio, 1.0e-6);
    float top = clamp(frag_h_ratio / band, 0.0, 1.0);
    float bottom = clamp((frag_h_ratio - 1.0 + band) / band, 0.0, 1.0);

    vec4 hsva = hsva_center;
    if (top < 1.0)
        hsva = hsv_mix(hsva_top, hsva_center, top);
    else if (bottom > 0.0)
        hsva = hsv_mix(hsva_center, hsva_bottom, bottom);

    frag_color = hsva_to_rgba(hsva);
}
