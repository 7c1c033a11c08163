// Text from an image of its coverage.

#lqv_include "linear_gradient.glsl"

uniform sampler2D text_img;

in vec2 frag_logic_coord;
in vec2 frag_tex_coord;

out vec4 frag_color;

void main()
{
    frag_color = paint(frag_logic_coord, texture(text_img, frag_tex_coord).r);
}
