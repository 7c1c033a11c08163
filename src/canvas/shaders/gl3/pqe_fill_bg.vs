// The background of an EQ display. The ratio is 0 at its top and 1 at its bottom.

uniform mat3 transform;
uniform vec2 canvas_size;

in vec2 in_pos;
in float h_ratio;

out float frag_h_ratio;

void main()
{
    vec2 p = (transform * vec3(in_pos, 1.0)).xy;
    gl_Position = vec4(2.0 * p.x / canvas_size.x - 1.0, 1.0 - 2.0 * p.y / canvas_size.y, 1.0, 1.0);
    frag_h_ratio = h_ratio;
}
