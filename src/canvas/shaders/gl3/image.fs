// A textured quad.

uniform sampler2D image;
uniform float image_alpha;

in vec2 frag_tex_coord;

out vec4 frag_color;

void main()
{
    vec4 texel = texture(image, frag_tex_coord);
    frag_color = vec4(texel.rgb, texel.a * image_alpha);
}
