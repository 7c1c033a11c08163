// The depth pre-pass, after which each pixel holds its distance from the nearest centre line.

uniform mat3 transform;
uniform vec2 canvas_size;
uniform float line_radius;

in vec2 logic_pos;
in float center_dist;

invariant gl_Position;

void main()
{
    vec2 p = (transform * vec3(logic_pos, 1.0)).xy;
    gl_Position = vec4(2.0 * p.x / canvas_size.x - 1.0, 1.0 - 2.0 * p.y / canvas_size.y,
                       abs(center_dist) / (line_radius + 2.0), 1.0);
}
