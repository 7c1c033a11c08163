// The inside of a polygon. At the far plane, it loses the depth test wherever the edge has been drawn.

uniform mat3 transform;
uniform vec2 canvas_size;

in vec2 in_pos;

out vec2 frag_logic_coord;

void main()
{
    vec2 p = (transform * vec3(in_pos, 1.0)).xy;
    gl_Position = vec4(2.0 * p.x / canvas_size.x - 1.0, 1.0 - 2.0 * p.y / canvas_size.y, 1.0, 1.0);
    frag_logic_coord = p;
}
