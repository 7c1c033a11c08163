// A spectrogram in black, red and white. Its columns are spaced logarithmically. Ranges are (low, high).

uniform sampler2D image;
uniform float image_alpha;
uniform vec2 data_freq_range;
uniform vec2 display_freq_range;
uniform vec2 db_range;

in float frag_time_pos;
in float frag_spec_pos;

out vec4 frag_color;

void main()
{
    float hz = display_freq_range.x * pow(display_freq_range.y / display_freq_range.x, frag_spec_pos);
    float u = log(hz / data_freq_range.x) / log(data_freq_range.y / data_freq_range.x);
    float db = (texture(image, vec2(u, frag_time_pos)).r - 0.5) * 512.0;
    float v = (db - db_range.x) / (db_range.y - db_range.x);
    frag_color = vec4(clamp(vec3(v, vec2(2.0 * v - 1.0)), 0.0, 1.0), image_alpha);
}
