// The band along a polygon's edge. Its depth must equal that of stroke_pre.vs.

uniform mat3 transform;
uniform vec2 canvas_size;
uniform float line_radius;

in vec2 logic_pos;
in float edge_dist;

invariant gl_Position;
out vec2 frag_logic_coord;
out float frag_edge_dist;

void main()
{
    vec2 p = (transform * vec3(logic_pos, 1.0)).xy;
    gl_Position = vec4(2.0 * p.x / canvas_size.x - 1.0, 1.0 - 2.0 * p.y / canvas_size.y,
                       abs(edge_dist) / (line_radius + 2.0), 1.0);
    frag_logic_coord = p;
    frag_edge_dist = edge_dist;
}
