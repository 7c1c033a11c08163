// The quad around a disc.

uniform mat3 transform;
uniform vec2 canvas_size;

in vec2 in_pos;
in vec2 in_center_pos;
in float in_radius;

out vec2 frag_logic_coord;
out vec2 center_pos;
out float round_radius;

void main()
{
    vec2 p = (transform * vec3(in_pos, 1.0)).xy;
    gl_Position = vec4(2.0 * p.x / canvas_size.x - 1.0, 1.0 - 2.0 * p.y / canvas_size.y, 1.0, 1.0);
    frag_logic_coord = p;
    center_pos = (transform * vec3(in_center_pos, 1.0)).xy;
    round_radius = length((transform * vec3(vec2(0.7071068 * in_radius), 0.0)).xy);
}
