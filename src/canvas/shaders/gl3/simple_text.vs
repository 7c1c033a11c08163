// Text from an image of its coverage.

uniform mat3 transform;
uniform vec2 canvas_size;

in vec4 in_pos_and_tex_coord;

out vec2 frag_logic_coord;
out vec2 frag_tex_coord;

void main()
{
    vec2 p = (transform * vec3(in_pos_and_tex_coord.xy, 1.0)).xy;
    gl_Position = vec4(2.0 * p.x / canvas_size.x - 1.0, 1.0 - 2.0 * p.y / canvas_size.y, 0.0, 1.0);
    frag_logic_coord = p;
    frag_tex_coord = in_pos_and_tex_coord.zw;
}
