// Colours in HSV. Hues are in turns, from 0 to 1.

vec3 rgb2hsv(vec3 c)
{
    const float tiny = 1.0e-10;
    vec4 p = c.g >= c.b ? vec4(c.g, c.b, 0.0, -1.0 / 3.0) : vec4(c.b, c.g, -1.0, 2.0 / 3.0);
    vec4 q = c.r >= p.x ? vec4(c.r, p.y, p.z, p.x) : vec4(p.x, p.y, p.w, c.r);
    float chroma = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * chroma + tiny)), chroma / (q.x + tiny), q.x);
}

vec3 hsv2rgb(vec3 c)
{
    vec3 p = abs(fract(c.x + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

// The hue goes the short way round. A grey has none, and takes the other colour's.
vec4 hsv_mix(vec4 hsva1, vec4 hsva2, float ratio)
{
    float h1 = hsva1.y == 0.0 ? hsva2.x : hsva1.x;
    float h2 = hsva2.y == 0.0 ? h1 : hsva2.x;

    if (h2 - h1 > 0.5)
        h2 -= 1.0;
    else if (h2 - h1 < -0.5)
        h2 += 1.0;

    return vec4(fract(mix(h1, h2, ratio)), mix(hsva1.yzw, hsva2.yzw, ratio));
}

vec4 hsva_to_rgba(vec4 hsva)
{
    return vec4(hsv2rgb(hsva.xyz), hsva.w);
}

vec4 hsv_mix_to_rgb(vec4 hsva1, vec4 hsva2, float ratio)
{
    return hsva_to_rgba(hsv_mix(hsva1, hsva2, ratio));
}
