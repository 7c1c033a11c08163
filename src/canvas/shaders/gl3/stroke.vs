// A line. Its depth must equal that of stroke_pre.vs.

uniform mat3 transform;
uniform vec2 canvas_size;
uniform float line_radius;

in vec2 logic_pos;
in vec2 tangent;
in float center_dist;
in float route_progress;

invariant gl_Position;
out vec2 frag_logic_coord;
out float frag_center_dist;
out float frag_route_progress;
out vec2 reg_tangent;

void main()
{
    vec2 p = (transform * vec3(logic_pos, 1.0)).xy;
    gl_Position = vec4(2.0 * p.x / canvas_size.x - 1.0, 1.0 - 2.0 * p.y / canvas_size.y,
                       abs(center_dist) / (line_radius + 2.0), 1.0);
    frag_logic_coord = p;
    frag_center_dist = abs(center_dist);
    frag_route_progress = route_progress;
    reg_tangent = vec2(max(abs(tangent.x), abs(tangent.y)), min(abs(tangent.x), abs(tangent.y)));
}
