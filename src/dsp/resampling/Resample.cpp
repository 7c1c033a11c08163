#include "dsp/resampling/Resample.h"

#include "core/Exception.h"
#include "dsp/fft/FFTKernel.h"
#include "dsp/resampling/FoldBands.h"
#include "dsp/resampling/ResampleStream.h"
#include "dsp/resampling/RowFold.h"
#include "dsp/resampling/RowsSideBySide.h"
#include "dsp/resampling/SincKernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

// A response is resampled as an array is, but from so many output samples ahead of its first input sample that all the
// kernel rings ahead of time zero is kept. Each row's fold (foldRow(), whose steps RowFold.cpp lists in order) then
// takes those samples into the ones after them, so that nothing comes earlier, and the row is scaled by the ratio of
// the rates. One transform size, worked out here, judges the folds of every row; the rows fold side by side, each
// thread on a transform of its own.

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

/** The power of two by which a row is folded: the one that brings its peak from 1 up to 2, where a full-scale file
    and the cabinets that the fold's steps and tolerances are sized for lie; none for a silent row or one that holds
    an infinity. A sample that is no number does not count toward the peak. */
int exponentToUnitLevel (const float* samples, int length)
{
    float peak = 0;

    for (int i = 0; i < length; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    if (!(peak > 0 && std::isfinite (peak)))
        return 0;

    int exponent = 0;
    std::frexp (static_cast<double> (peak), &exponent);
    return 1 - exponent;
}

/** A response's rows, each scaled by the power of two that brings its peak from 1 up to 2 (exponentToUnitLevel()),
    and the exponent of each. */
struct UnitLevelRows
{
    ABuffer<float> rows;
    std::vector<int> exponents;
};

UnitLevelRows scaledToUnitLevel (AudioBufferView<const float> source)
{
    UnitLevelRows scaled { ABuffer<float> (source), std::vector<int> (static_cast<std::size_t> (source.rows)) };

    for (int row = 0; row < source.rows; ++row)
    {
        scaled.exponents[static_cast<std::size_t> (row)] = exponentToUnitLevel (source[row], source.length);

        for (int i = 0; i < source.length; ++i)
            scaled.rows[row][i] = std::ldexp (scaled.rows[row][i], scaled.exponents[static_cast<std::size_t> (row)]);
    }

    return scaled;
}

/** The rows resampled from `numAhead` output samples ahead of their first input sample, which the kernel reaches
    from the `skipped` input samples those span, `ratio` input samples to one output sample, to `length` samples after
    it. */
ABuffer<float> resampledFromAhead (const ABuffer<float>& rows, const SincParameters& parameters, double ratio,
                                   int numAhead, int skipped, int length)
{
    ArrayResampleStream<ResampleStream> stream (rows, parameters, -skipped);
    stream.setPhase (static_cast<float> (skipped - numAhead * ratio));
    stream.prepare (parameters.targetRate, rows.rows());
    ABuffer<float> resampled (rows.rows(), numAhead + length);
    run (stream, resampled, 1.0f);
    return resampled;
}

/** The rows as resampledFromAhead() makes them, but each new sample read at its own place, n x `ratio` input samples
    from the first, worked out afresh in double where the stream steps its place along in floats: that drifts, by
    5e-4 samples and more on some pairs of rates, which turns the lowest bands of a long response by a few
    hundred-thousandths of a sample against the band-limited response that does not fold. The fold is timed against
    this one (foldRow()). */
ABuffer<float> readAtTheirPlaces (const ABuffer<float>& rows, const SincTable& table, double ratio, int numAhead,
                                  int length)
{
    const int maxTaps = (table.maxStretch * table.halfLen + sincTapGroup - 1) / sincTapGroup * sincTapGroup;
    const int zerosAhead = static_cast<int> (std::ceil (numAhead * ratio)) + maxTaps + 1;
    std::vector<float> padded (static_cast<std::size_t> (zerosAhead + rows.length() + maxTaps + 2));
    ABuffer<float> read (rows.rows(), numAhead + length);

    for (int row = 0; row < rows.rows(); ++row)
    {
        std::copy_n (rows[row], rows.length(), padded.begin() + zerosAhead);

        for (int n = -numAhead; n < length; ++n)
        {
            const double place = n * ratio;
            int index = static_cast<int> (std::floor (place));
            float fraction = static_cast<float> (place - index);

            if (fraction >= 1.0f)
            {
                ++index;
                fraction = 0.0f;
            }

            index += zerosAhead;
            int produced = 0;
            const float speed = 1.0f;
            float* out = read[row] + numAhead + n;
            sincInterpolateKernel ({ .table = table.coefficients.data(),
                                     .maxTaps = maxTaps,
                                     .tapsAtUnitRatio = static_cast<float> (table.halfLen),
                                     .tablePointsPerUnit = static_cast<float> (table.oversampling),
                                     .input = { padded.data(), padded.data() },
                                     .ratios = &speed,
                                     .output = { out, out },
                                     .rows = 1,
                                     .outputCount = 1,
                                     .inputLimit = std::numeric_limits<int>::max(),
                                     .inputIndex = &index,
                                     .fraction = &fraction,
                                     .produced = &produced,
                                     .stepScale = table.ratio });
        }
    }

    return read;
}

/** One transform serves every row's fold: of a power of two that holds a row and its samples ahead, or the first
    85 ms of it, where the fold's own ringing has long died away, and at least as many samples after time zero as
    ahead of it. */
int foldTransformSize (int numAhead, int length, float targetRate)
{
    constexpr int smallestTransform = 1 << 14;
    constexpr double analysedSeconds = 0.085;
    int transformSize = smallestTransform;

    while (transformSize < numAhead + length
           && (transformSize < analysedSeconds * targetRate || transformSize < 2 * numAhead))
        transformSize *= 2;

    return transformSize;
}

/** The first `length` samples of the fold `y`, scaled by `gain`, stored as floats in `out`. */
void storeScaled (const std::vector<double>& y, double gain, float* out, int length)
{
    for (int i = 0; i < length; ++i)
    {
        const double stored = y[static_cast<std::size_t> (i)] * gain;
        out[i] = static_cast<float> (stored);

        // A row near the largest float, whose samples the ratio of the rates raises past it: no float holds
        // them, and infinities in their place would be another filter.
        if (std::isfinite (stored) && std::isinf (out[i]))
            throw miniwl::malformedData;
    }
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

    // The band fold holds the response up to this share of the cutoff.
    constexpr double keptBandShare = 0.8;

    const SincParameters parameters { .targetRate = targetRate, .sourceRate = sourceRate, .cutoff = cutoff };
    const auto& table = GlbSincIRManager::getInstance().getTable (parameters);
    const double ratio = static_cast<double> (sourceRate) / targetRate;
    const int length = resampledLength (source.length, targetRate, sourceRate, 1.0f);

    // The output samples ahead of the first input sample that its kernel reaches, and the input samples they span.
    const auto numAhead = static_cast<int> (std::ceil (table.halfLen / ratio));
    const auto skipped = static_cast<int> (std::ceil (numAhead * ratio));

    // Every row is folded as its copy scaled by the power of two that brings its peak from 1 up to 2, and
    // scaled back as it is stored. That moves no bit of a normal float, so the fold's steps, floors and tolerances,
    // sized for unit level, serve a cabinet at any level, and rows a power of two apart fold alike to the last bit (the
    // first step of the search with every figure held, of a fixed size, overshot every fold of one 30 decades down;
    // half and an eighth as loud, few taps from 38.8 kHz at 88.2 kHz came to a first sample 0.3 % higher). The samples
    // of a very faint row are resampled clear of subnormal floats.
    const auto atUnitLevel = scaledToUnitLevel (source);
    const auto resampled = resampledFromAhead (atUnitLevel.rows, parameters, ratio, numAhead, skipped, length);
    const auto atTheirPlaces = readAtTheirPlaces (atUnitLevel.rows, table, ratio, numAhead, length);

    const double bandEdge = std::min ({ double { cutoff }, sourceRate / 2.0, targetRate / 2.0 }) * keptBandShare;
    const ResponseFold::FoldBands bands (targetRate, sourceRate / 2.0);
    ABuffer<float> result (source.rows, length);
    FFTKernel<double> fft (foldTransformSize (numAhead, length, targetRate));

    foldSideBySide (source.rows, fft,
                    [&] (int row, FFTKernel<double>& own)
                    {
                        const auto y = ResponseFold::foldRow ({ resampled[row], numAhead, length }, bands, bandEdge,
                                                              own, atTheirPlaces[row]);
                        const double gain = std::ldexp (ratio, -atUnitLevel.exponents[static_cast<std::size_t> (row)]);
                        storeScaled (y, gain, result[row], length);
                    });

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
