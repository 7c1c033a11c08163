#include "dsp/resampling/Resample.h"

#include "core/Exception.h"
#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/ResampleStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace dsp1d
{
namespace
{
int resampledLength (int length, float targetRate, float sourceRate, float speed)
{
    const float resampled = std::ceil (static_cast<float> (length) * speed * targetRate / sourceRate);

    if (!(speed > 0.0f && resampled < static_cast<float> (std::numeric_limits<int>::max())))
        throw miniwl::malformedData;

    return std::max (1, static_cast<int> (resampled));
}

void run (ResampleStream& stream, AudioBufferView<float> out, float speed)
{
    constexpr int chunk = 1024;
    std::array<float, chunk> speeds {};
    speeds.fill (speed);

    for (auto rest = out; rest.length > 0;)
    {
        const int count = std::min (chunk, rest.length);
        stream.process (rest.slice (0, count), AudioBufferView<float>::ofRow (speeds.data(), count));
        rest = rest.slice (count, rest.length - count);
    }
}

/** The samples d[0 .. M) whose response over the band [0, w] radians comes closest, in the least-squares sense, to that
    of the samples p[-P .. -1] ahead of them. The normal equations have the entries S (m - k), with
    S (x) = integral from 0 to w of cos (x omega) = sin (w x) / x, and are solved by Cholesky's method. A touch of
    ridge keeps the samples small where the band leaves them free. `band` holds S (0 .. P + M - 1).
*/
std::vector<double> foldAhead (const float* ahead, int numAhead, int numSamples, double w,
                               const std::vector<double>& band)
{
    constexpr double ridge = 1.0e-4;
    const auto S = [&band] (int x) { return band[static_cast<std::size_t> (x)]; };
    const auto M = static_cast<std::size_t> (numSamples);
    std::vector<double> L (M * M), d (M);

    for (std::size_t m = 0; m < M; ++m)
        for (int n = -numAhead; n < 0; ++n)
            d[m] += ahead[n + numAhead] * S (static_cast<int> (m) - n);

    for (std::size_t i = 0; i < M; ++i)
    {
        for (std::size_t j = 0; j <= i; ++j)
        {
            double sum = S (static_cast<int> (i) - static_cast<int> (j)) + (i == j ? ridge * w : 0.0);

            for (std::size_t k = 0; k < j; ++k)
                sum -= L[i * M + k] * L[j * M + k];

            L[i * M + j] = i == j ? std::sqrt (sum) : sum / L[j * M + j];
        }
    }

    for (std::size_t i = 0; i < M; ++i)
    {
        for (std::size_t k = 0; k < i; ++k)
            d[i] -= L[i * M + k] * d[k];

        d[i] /= L[i * M + i];
    }

    for (std::size_t i = M; i-- > 0;)
    {
        for (std::size_t k = i + 1; k < M; ++k)
            d[i] -= L[k * M + i] * d[k];

        d[i] /= L[i * M + i];
    }

    return d;
}
} // namespace

ABuffer<float> resampleArray (AudioBufferView<const float> source, float targetRate, float sourceRate, float speed,
                              float cutoff)
{
    if (source.rows <= 0)
        return {};

    ArrayResampleStream<ResampleStream> stream (
        source, { .targetRate = targetRate, .sourceRate = sourceRate, .cutoff = cutoff });
    ABuffer<float> result (source.rows, resampledLength (source.length, targetRate, sourceRate, speed));
    stream.prepare (targetRate, source.rows);
    run (stream, result, speed);
    return result;
}

ABuffer<float> resampleResponse (AudioBufferView<const float> source, float targetRate, float sourceRate, float cutoff)
{
    if (source.rows <= 0)
        return {};

    // The fold keeps the response up to this share of the cutoff, and has this many samples to do it with.
    constexpr double keptBandShare = 0.8;
    constexpr int maxFoldSamples = 32;

    const SincParameters parameters { .targetRate = targetRate, .sourceRate = sourceRate, .cutoff = cutoff };
    const auto& table = GlbSincIRManager::getInstance().getTable (parameters);
    const double ratio = static_cast<double> (sourceRate) / targetRate;
    const int length = resampledLength (source.length, targetRate, sourceRate, 1.0f);

    // The output samples ahead of the first input sample that its kernel reaches, and the input samples they span.
    const auto numAhead = static_cast<int> (std::ceil (table.halfLen / ratio));
    const auto skipped = static_cast<int> (std::ceil (numAhead * ratio));

    ArrayResampleStream<ResampleStream> stream (source, parameters, -skipped);
    stream.setPhase (static_cast<float> (skipped - numAhead * ratio));
    stream.prepare (targetRate, source.rows);
    ABuffer<float> resampled (source.rows, numAhead + length);
    run (stream, resampled, 1.0f);

    const double bandEdge = std::min ({ double { cutoff }, sourceRate / 2.0, targetRate / 2.0 }) * keptBandShare;
    const double w = 2.0 * std::numbers::pi * bandEdge / targetRate;
    const int numFolded = std::min (maxFoldSamples, length);
    ABuffer<float> result (source.rows, length);

    // S (x) for every distance the fold spans, found once for all rows.
    std::vector<double> band (static_cast<std::size_t> (numFolded + numAhead));

    for (int x = 0; x < std::ssize (band); ++x)
        band[static_cast<std::size_t> (x)] = x == 0 ? w : std::sin (w * x) / x;

    for (int row = 0; row < source.rows; ++row)
    {
        const auto folded = foldAhead (resampled[row], numAhead, numFolded, w, band);
        const float* kept = resampled[row] + numAhead;

        for (int i = 0; i < length; ++i)
        {
            const double sample = kept[i] + (i < numFolded ? folded[static_cast<std::size_t> (i)] : 0.0);
            result[row][i] = static_cast<float> (sample * ratio);
        }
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
