// A spectrogram in black, red and white. Its columns are spaced evenly from 0 Hz to half the sample rate.

uniform sampler2D image;
uniform float image_alpha;
uniform float half_fs;
uniform float min_freq;
uniform float max_freq;
uniform float min_db;
uniform float max_db;
uniform bool is_linear;

in float frag_time_pos;
in float frag_spec_pos;

out vec4 frag_color;

void main()
{
    float hz = is_linear ? mix(min_freq, max_freq, frag_spec_pos) : min_freq * pow(max_freq / min_freq, frag_spec_pos);
    float db = (texture(image, vec2(hz / half_fs, frag_time_pos)).r - 0.5) * 512.0;
    float v = (db - min_db) / (max_db - min_db);
    frag_color = vec4(clamp(vec3(v, vec2(2.0 * v - 1.0)), 0.0, 1.0), image_alpha);
}
