// A spectrogram, with time and frequency each running from 0 to 1.

uniform mat3 transform;
uniform vec2 canvas_size;

in vec2 in_pos;
in float norm_time_pos;
in float norm_spec_pos;

out float frag_time_pos;
out float frag_spec_pos;

void main()
{
    vec2 p = (transform * vec3(in_pos, 1.0)).xy;
    gl_Position = vec4(2.0 * p.x / canvas_size.x - 1.0, 1.0 - 2.0 * p.y / canvas_size.y, 1.0, 1.0);
    frag_time_pos = norm_time_pos;
    frag_spec_pos = norm_spec_pos;
}
