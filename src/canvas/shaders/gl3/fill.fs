// The inside of a polygon.

#lqv_include "linear_gradient.glsl"

in vec2 frag_logic_coord;

out vec4 frag_color;

void main()
{
    frag_color = paint(frag_logic_coord, 1.0);
}
