#include "dsp/resampling/Resample.h"

#include "core/Exception.h"
#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/ResampleStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace dsp1d
{
ABuffer<float> resampleArray (AudioBufferView<const float> source, float targetRate, float sourceRate, float speed,
                              float cutoff)
{
    if (source.rows <= 0)
        return {};

    ArrayResampleStream<ResampleStream> stream (
        source, { .targetRate = targetRate, .sourceRate = sourceRate, .cutoff = cutoff });
    const float length = std::ceil (static_cast<float> (source.length) * speed * targetRate / sourceRate);

    if (!(speed > 0.0f && length < static_cast<float> (std::numeric_limits<int>::max())))
        throw miniwl::malformedData;

    ABuffer<float> result (source.rows, std::max (1, static_cast<int> (length)));
    stream.prepare (targetRate, source.rows);

    constexpr int chunk = 1024;
    std::array<float, chunk> speeds {};
    speeds.fill (speed);

    for (auto rest = result.view(); rest.length > 0;)
    {
        const int count = std::min (chunk, rest.length);
        stream.process (rest.slice (0, count), AudioBufferView<float>::ofRow (speeds.data(), count));
        rest = rest.slice (count, rest.length - count);
    }

    return result;
}

void resampleSpectrum (AudioBufferView<float> out, AudioBufferView<const float> in, float targetRate, float sourceRate)
{
    if (in.length < 2)
        return out.copyFrom (in);

    // The spectrum is resampled in the form of its zero-phase impulse response.
    const int size = 2 * in.length - 2;
    FFTKernel<float> fft (size);
    ABuffer<float> response (in.rows, size);
    fft.zeroPhaseFromMagnitude (response, in, false);

    auto resampled = resampleArray (response, targetRate, sourceRate);
    resampled.view().scale (sourceRate / targetRate);

    response.view().copyShifted (resampled, resampled.length() / 2 - size / 2);
    fft.magnitude (out, response, false);
}
} // namespace dsp1d
