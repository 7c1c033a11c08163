/*
 * Builds one-sided, Kaiser-windowed sinc tables and keeps them in a map under the parameters they
 * were made from. A lookup first refuses unusable parameters, then finds or builds the table under
 * a lock. The builder relies on that refusal: it divides by the rates and narrows the widened
 * length to an int without checking again.
 */
#include "dsp/resampling/GlbSincIRManager.h"

#include "core/Exception.h"
#include "core/singletons/ScopedSingleton.h"
#include "dsp/fft/Windowing.h"
#include "platform/math/Trigonometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp1d
{
namespace
{
constexpr double defaultBeta = 20.0;
constexpr int halfLenStep = 16;
constexpr int paddingSamples = 17;

// The kernel addresses the table with floats, which cannot tell points apart beyond this.
constexpr double maxTablePoints = 1 << 24;

// The same limit in the other direction. A stored rate of a few hertz would turn a short response into gigabytes.
constexpr double maxUpsampling = 2048.0;

double rateRatio (const SincParameters& p) noexcept
{
    return static_cast<double> (p.sourceRate) / p.targetRate;
}

// Downsampling widens the sinc by the rate ratio, rounded up to a multiple of 16: 32 samples from
// 96000 to 44100 Hz give 69.66, cut to 69, then 80.
double widenedHalfLen (const SincParameters& p) noexcept
{
    if (p.sourceRate <= p.targetRate)
        return p.halfLen;

    return std::ceil (std::trunc (static_cast<double> (p.halfLen) * p.sourceRate / p.targetRate) / halfLenStep)
           * halfLenStep;
}

// The positive checks come first, so that the rate divisions after them never see a zero or a NaN.
bool isUsable (const SincParameters& p) noexcept
{
    const auto isPositive = [] (float x) { return std::isfinite (x) && x > 0.0f; };

    return isPositive (p.targetRate) && isPositive (p.sourceRate) && isPositive (p.cutoff)
           && std::isfinite (p.windowParam) && std::min ({ p.halfLen, p.oversampling, p.maxStretch }) > 0
           && widenedHalfLen (p) * std::max (p.oversampling, p.maxStretch) <= maxTablePoints
           && rateRatio (p) * maxUpsampling >= 1.0;
}

SincTable buildTable (const SincParameters& p)
{
    const auto halfLen = static_cast<int> (widenedHalfLen (p));
    const int last = halfLen * p.oversampling;

    // Above the source's Nyquist frequency the weights can sum to zero, and the kernel divides by that sum.
    const double cutoff = std::min ({ double { p.cutoff }, p.sourceRate / 2.0, p.targetRate / 2.0 });
    // At a cutoff of 22050 Hz, a source rate of 44100 and 256 points per sample this is pi / 256,
    // which puts a zero crossing at every input sample.
    const double radiansPerPoint = 2.0 * std::numbers::pi * cutoff / p.oversampling / p.sourceRate;
    const double beta = p.windowParam < 0.0f ? defaultBeta : p.windowParam;

    std::vector<float> coefficients (
        static_cast<std::size_t> (halfLen + paddingSamples) * static_cast<std::size_t> (p.oversampling) + 1);
    // The centre is set by hand, as sin (x) / x would be 0 / 0 there.
    coefficients[0] = 1.0f;
    // The sum spans both sides of the window: the centre once, and every other point twice,
    // including the one just past the table's last.
    double windowSum = 1.0 + 2.0 * kaiserWindowAt (1.0, beta);

    for (int i = 1; i <= last; ++i)
    {
        const double x = radiansPerPoint * i;
        const double window = kaiserWindowAt (i / (last + 1.0), beta);
        coefficients[static_cast<std::size_t> (i)] = static_cast<float> (platform::sine (x) / x * window);
        windowSum += 2.0 * window;
    }

    AudioBufferView<float>::ofRow (coefficients.data(), last + 1).divideByScalar (static_cast<float> (windowSum));
    return { halfLen,       p.oversampling,           p.maxStretch,
             p.windowParam, std::move (coefficients), static_cast<float> (rateRatio (p)) };
}

[[maybe_unused]] const auto& createdAtLoad = GlbSincIRManager::getInstance();
} // namespace

GlbSincIRManager& GlbSincIRManager::getInstance()
{
    return miniwl::ScopedSingleton<GlbSincIRManager>::get();
}

const SincTable& GlbSincIRManager::getTable (const SincParameters& parameters)
{
    // A NaN must not reach the map, whose ordering of keys it would break.
    if (!isUsable (parameters))
        throw miniwl::malformedData;

    const std::scoped_lock guard (lock);
    const auto found = tables.find (parameters);
    // References into a std::map survive later insertions and no entry is erased here, so the
    // result stays valid once the lock is released.
    return found != tables.end() ? found->second : tables.emplace (parameters, buildTable (parameters)).first->second;
}
} // namespace dsp1d
