// The paint of the colourful programs: one colour, or a gradient between two points.

#lqv_include "color_utils.glsl"

uniform bool use_grad_color;
uniform vec4 single_color;
uniform vec4 grad_hsva1;
uniform vec4 grad_hsva2;
uniform vec2 grad_pos1;
uniform vec2 grad_pos2;

vec4 hsv_linear_gradient_to_rgb(vec4 hsva1, vec2 p1, vec4 hsva2, vec2 p2, vec2 pos)
{
    vec2 v = p2 - p1;
    float length_squared = dot(v, v);
    float ratio = length_squared > 0.0 ? clamp(dot(v, pos - p1) / length_squared, 0.0, 1.0) : 0.0;
    return hsv_mix_to_rgb(hsva1, hsva2, ratio);
}

// The paint at a transformed position, on a pixel of which the given part is covered.
vec4 paint(vec2 pos, float coverage)
{
    vec4 color = single_color;
    if (use_grad_color)
        color = hsv_linear_gradient_to_rgb(grad_hsva1, grad_pos1, grad_hsva2, grad_pos2, pos);

    return vec4(color.rgb, color.a * coverage);
}
