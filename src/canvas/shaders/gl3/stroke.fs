// A solid or dashed line.

#lqv_include "linear_gradient.glsl"

uniform float line_radius;
uniform float dpi_scale;
uniform vec4 dash_decl; // Dash, gap, dash, gap.

in vec2 frag_logic_coord;
in float frag_center_dist;
in float frag_route_progress;

out vec4 frag_color;

// From 0 to 1 over the device pixel around t = 0.
float ramp(float t)
{
    return clamp(t * dpi_scale + 0.5, 0.0, 1.0);
}

// Lifts partial coverage, so that a thin line looks equally bright on and between pixels.
float shaped(float k)
{
    return ((0.406941585649713 * k - 1.0727012051644) * k + 1.66575961951469) * k;
}

float dash_intensity(float progress)
{
    if (dash_decl.yzw == vec3(0.0))
        return 1.0;

    float second_start = dash_decl.x + dash_decl.y;
    float second_end = second_start + dash_decl.z;
    float period = second_end + dash_decl.w;
    float p = mod(progress, period);

    float first = ramp(p) * ramp(dash_decl.x - p);
    float second = dash_decl.zw == vec2(0.0) ? 0.0 : ramp(p - second_start) * ramp(second_end - p);
    return max(max(first, second), ramp(p - period));
}

void main()
{
    float coverage = shaped(ramp(line_radius - frag_center_dist));
    frag_color = paint(frag_logic_coord, coverage * dash_intensity(frag_route_progress));
}
