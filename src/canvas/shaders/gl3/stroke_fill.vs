// A shape that is filled and outlined in one pass.

uniform mat3 transform;
uniform vec2 canvas_size;

in vec2 logic_pos;
in float edge_dist;

out float frag_edge_dist;

void main()
{
    vec2 p = (transform * vec3(logic_pos, 1.0)).xy;
    gl_Position = vec4(2.0 * p.x / canvas_size.x - 1.0, 1.0 - 2.0 * p.y / canvas_size.y, 0.0, 1.0);
    frag_edge_dist = edge_dist;
}
