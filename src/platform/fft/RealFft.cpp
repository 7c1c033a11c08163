#include "platform/fft/RealFft.h"

#include "platform/Cpu.h"
#include "platform/math/Trigonometry.h"
#include "platform/simd/InstructionSets.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <numbers>
#include <type_traits>
#include <vector>

namespace platform
{
namespace
{
template <typename T>
struct Fftw;

template <>
struct Fftw<float>
{
    using Plan = fftwf_plan;
    using Complex = fftwf_complex;
    static constexpr auto allocate = fftwf_alloc_real;
    static constexpr auto release = fftwf_free;
    static constexpr auto alignmentOf = fftwf_alignment_of;
    static constexpr auto planForward = fftwf_plan_dft_r2c_1d;
    static constexpr auto planInverse = fftwf_plan_dft_c2r_1d;
    static constexpr auto planComplex = fftwf_plan_dft_1d;
    static constexpr auto forward = fftwf_execute_dft_r2c;
    static constexpr auto inverse = fftwf_execute_dft_c2r;
    static constexpr auto complex = fftwf_execute_dft;
    static constexpr auto destroy = fftwf_destroy_plan;
};

template <>
struct Fftw<double>
{
    using Plan = fftw_plan;
    using Complex = fftw_complex;
    static constexpr auto allocate = fftw_alloc_real;
    static constexpr auto release = fftw_free;
    static constexpr auto alignmentOf = fftw_alignment_of;
    static constexpr auto planForward = fftw_plan_dft_r2c_1d;
    static constexpr auto planInverse = fftw_plan_dft_c2r_1d;
    static constexpr auto planComplex = fftw_plan_dft_1d;
    static constexpr auto forward = fftw_execute_dft_r2c;
    static constexpr auto inverse = fftw_execute_dft_c2r;
    static constexpr auto complex = fftw_execute_dft;
    static constexpr auto destroy = fftw_destroy_plan;
};

// Executing a plan is the only part of FFTW that is thread-safe.
constinit std::mutex plannerLock;

// The planner's tables would outlive the module each time a host unloads it. This runs after every static destructor.
[[gnu::destructor (101)]] void releasePlanners()
{
    fftw_cleanup();
    fftwf_cleanup();
}

template <typename T>
typename Fftw<T>::Complex* asBins (T* pairs) noexcept
{
    return reinterpret_cast<typename Fftw<T>::Complex*> (pairs);
}

/** A plan may only run on arrays that are aligned like those it was made for. */
template <typename T>
bool suitsPlan (T* array) noexcept
{
    return Fftw<T>::alignmentOf (array) == 0;
}

/** A transform's two plans and the two arrays of its own that they are made for, samples and bins, in which it also
    works. Made and freed under the planner's lock; `makePlans` runs only if both arrays could be allocated.
*/
template <typename T>
struct OwnPlans
{
    template <typename MakePlans>
    OwnPlans (std::size_t sampleCount, std::size_t binValues, MakePlans makePlans)
    {
        const std::scoped_lock guard (plannerLock);
        samples = Fftw<T>::allocate (sampleCount);
        bins = Fftw<T>::allocate (binValues);

        // Measuring would take seconds, and would let the last bits of a render depend on the machine's load.
        if (samples != nullptr && bins != nullptr)
            makePlans (*this);
    }

    OwnPlans (const OwnPlans&) = delete;
    OwnPlans& operator= (const OwnPlans&) = delete;

    ~OwnPlans()
    {
        const std::scoped_lock guard (plannerLock);

        for (const auto plan : { forward, inverse })
            if (plan != nullptr)
                Fftw<T>::destroy (plan);

        Fftw<T>::release (samples);
        Fftw<T>::release (bins);
    }

    bool isPlanned() const noexcept { return forward != nullptr && inverse != nullptr; }

    T* samples = nullptr;
    T* bins = nullptr;
    typename Fftw<T>::Plan forward = nullptr, inverse = nullptr;
};

/** Odd lengths, through FFTW's real transforms. */
template <typename T>
class FftwTransform final : public RealFft<T>
{
public:
    explicit FftwTransform (int size)
        : sampleCount (static_cast<std::size_t> (size)),
          spectrumCount (2 * (sampleCount / 2 + 1)),
          own (sampleCount, spectrumCount,
               [size] (OwnPlans<T>& plans)
               {
                   plans.forward =
                       Api::planForward (size, plans.samples, asBins (plans.bins), FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
                   plans.inverse = Api::planInverse (size, asBins (plans.bins), plans.samples, FFTW_ESTIMATE);
               })
    {}

    bool isPlanned() const noexcept { return own.isPlanned(); }

    void forward (T* spectrum, const T* samples) noexcept override
    {
        auto* const source = const_cast<T*> (samples); // The plan preserves its input.

        if (suitsPlan (source) && suitsPlan (spectrum) && source != spectrum)
            return Api::forward (own.forward, source, asBins (spectrum));

        std::copy_n (samples, sampleCount, own.samples);
        Api::forward (own.forward, own.samples, asBins (own.bins));
        std::copy_n (own.bins, spectrumCount, spectrum);
    }

    void inverse (T* samples, const T* spectrum) noexcept override
    {
        // FFTW's inverse destroys its input and does not scale; one pass sees to both. Stepping by bins lets it
        // vectorise.
        const T scale = T { 1 } / static_cast<T> (sampleCount);

        for (std::size_t i = 0; i < spectrumCount; i += 2)
        {
            const T re = spectrum[i], im = spectrum[i + 1];
            own.bins[i] = re * scale;
            own.bins[i + 1] = im * scale;
        }

        inverseOwnSpectrum (samples);
    }

    void forwardSplit (T* re, T* im, const T* samples) noexcept override
    {
        auto* source = const_cast<T*> (samples); // The plan preserves its input.

        if (!suitsPlan (source))
            source = std::copy_n (samples, sampleCount, own.samples) - sampleCount;

        Api::forward (own.forward, source, asBins (own.bins));

        for (std::size_t i = 0; i < spectrumCount / 2; ++i)
        {
            re[i] = own.bins[2 * i];
            im[i] = own.bins[2 * i + 1];
        }
    }

    void inverseSplit (T* samples, const T* re, const T* im) noexcept override
    {
        // The pass that scales also joins the parts.
        const T scale = T { 1 } / static_cast<T> (sampleCount);

        for (std::size_t i = 0; i < spectrumCount / 2; ++i)
        {
            own.bins[2 * i] = re[i] * scale;
            own.bins[2 * i + 1] = im[i] * scale;
        }

        inverseOwnSpectrum (samples);
    }

private:
    void inverseOwnSpectrum (T* samples) noexcept
    {
        if (suitsPlan (samples))
            return Api::inverse (own.inverse, asBins (own.bins), samples);

        Api::inverse (own.inverse, asBins (own.bins), own.samples);
        std::copy_n (own.samples, sampleCount, samples);
    }

    using Api = Fftw<T>;

    const std::size_t sampleCount, spectrumCount;
    OwnPlans<T> own;
};

// The processor has AVX2, and the system saves the 256-bit registers.
const bool hasAvx2 = []
{
    constexpr std::uint64_t vectorStates = 0x6;
    constexpr std::uint32_t avx2Bit = 1u << 5;
    return (enabledRegisterStates() & vectorStates) == vectorStates && cpuid (0).eax >= 7
           && (cpuid (7).ebx & avx2Bit) != 0;
}();

/** The bins that the butterflies of HalfLengthTransform take at a time, `width` of them: their real parts and their
    imaginary parts, and how they are read and written, from pairs (step 2, `im` = `re` + 1) or from parts of their own
    (step 1). Bins from k up, or from j down, which the butterflies make together. The butterflies are written once for
    any width, so that four bins at a time give the bits of one at a time.
*/
template <typename T>
struct OneBin
{
    using Value = T;
    static constexpr std::size_t width = 1;

    struct Bins
    {
        Value re, im;
    };

    template <std::size_t step>
    static Bins up (const T* re, const T* im, std::size_t k) noexcept
    {
        return { re[k * step], im[k * step] };
    }

    template <std::size_t step>
    static Bins down (const T* re, const T* im, std::size_t j) noexcept
    {
        return up<step> (re, im, j);
    }

    template <std::size_t step>
    static void toUp (T* re, T* im, std::size_t k, Bins bins) noexcept
    {
        re[k * step] = bins.re;
        im[k * step] = bins.im;
    }

    template <std::size_t step>
    static void toDown (T* re, T* im, std::size_t j, Bins bins) noexcept
    {
        toUp<step> (re, im, j, bins);
    }
};

/** Four doubles, in 256-bit vectors, for a body built for AVX2. */
struct FourBins
{
    using Value = double __attribute__ ((vector_size (32)));
    static constexpr std::size_t width = 4;

    struct Bins
    {
        Value re, im;
    };

    [[gnu::target ("avx2")]] static void read (Value& v, const double* from) noexcept
    {
        std::memcpy (&v, from, sizeof (v));
    }

    [[gnu::target ("avx2")]] static void write (double* to, Value v) noexcept { std::memcpy (to, &v, sizeof (v)); }

    [[gnu::target ("avx2")]] static Bins reversed (Bins bins) noexcept
    {
        return { __builtin_shufflevector (bins.re, bins.re, 3, 2, 1, 0),
                 __builtin_shufflevector (bins.im, bins.im, 3, 2, 1, 0) };
    }

    template <std::size_t step>
    [[gnu::target ("avx2")]] static Bins up (const double* re, const double* im, std::size_t k) noexcept
    {
        if constexpr (step == 1)
        {
            Bins bins;
            read (bins.re, re + k);
            read (bins.im, im + k);
            return bins;
        }

        Value first, second;
        read (first, re + 2 * k);
        read (second, re + 2 * k + 4);
        return { __builtin_shufflevector (first, second, 0, 2, 4, 6),
                 __builtin_shufflevector (first, second, 1, 3, 5, 7) };
    }

    template <std::size_t step>
    [[gnu::target ("avx2")]] static Bins down (const double* re, const double* im, std::size_t j) noexcept
    {
        return reversed (up<step> (re, im, j - 3));
    }

    template <std::size_t step>
    [[gnu::target ("avx2")]] static void toUp (double* re, double* im, std::size_t k, Bins bins) noexcept
    {
        if constexpr (step == 1)
        {
            write (re + k, bins.re);
            write (im + k, bins.im);
            return;
        }

        const Value even = __builtin_shufflevector (bins.re, bins.im, 0, 4, 2, 6),
                    odd = __builtin_shufflevector (bins.re, bins.im, 1, 5, 3, 7);
        write (re + 2 * k, __builtin_shufflevector (even, odd, 0, 1, 4, 5));
        write (re + 2 * k + 4, __builtin_shufflevector (even, odd, 2, 3, 6, 7));
    }

    template <std::size_t step>
    [[gnu::target ("avx2")]] static void toDown (double* re, double* im, std::size_t j, Bins bins) noexcept
    {
        toUp<step> (re, im, j - 3, reversed (bins));
    }
};

/** X[k] and X[M - k] from Z, for k from `k` on, `Bins::width` at a time while they last. Returns the first k not made.
 */
template <typename Bins, std::size_t step, typename T>
std::size_t joinBins (T* re, T* im, const T* z, const T* cosines, const T* sines, std::size_t m, std::size_t k) noexcept
{
    using Value = typename Bins::Value;
    const Value half = Value {} + T { 1 } / 2;

    for (const std::size_t pairs = (m - 1) / 2; k + Bins::width - 1 <= pairs; k += Bins::width)
    {
        const std::size_t j = m - k;
        const auto a = Bins::template up<2> (z, z + 1, k), b = Bins::template down<2> (z, z + 1, j);
        const auto [c, s] = Bins::template up<1> (cosines, sines, k);
        const Value eRe = (a.re + b.re) * half, eIm = (a.im - b.im) * half;
        const Value oRe = (a.im + b.im) * half, oIm = (b.re - a.re) * half;
        const Value tRe = c * oRe + s * oIm, tIm = c * oIm - s * oRe;
        Bins::template toUp<step> (re, im, k, { eRe + tRe, eIm + tIm });
        Bins::template toDown<step> (re, im, j, { eRe - tRe, tIm - eIm });
    }

    return k;
}

/** Z[k] and Z[M - k] from X, divided by N, for k from `k` on, `Bins::width` at a time while they last. Returns the
    first k not made.
*/
template <typename Bins, std::size_t step, typename T>
std::size_t partBins (T* z, const T* re, const T* im, const T* cosines, const T* sines, std::size_t m, T scale,
                      std::size_t k) noexcept
{
    using Value = typename Bins::Value;
    const Value g = Value {} + scale;

    for (const std::size_t pairs = (m - 1) / 2; k + Bins::width - 1 <= pairs; k += Bins::width)
    {
        const std::size_t j = m - k;
        const auto a = Bins::template up<step> (re, im, k), b = Bins::template down<step> (re, im, j);
        const auto [c, s] = Bins::template up<1> (cosines, sines, k);
        const Value eRe = (a.re + b.re) * g, eIm = (a.im - b.im) * g;
        const Value dRe = (a.re - b.re) * g, dIm = (a.im + b.im) * g;
        const Value oRe = dRe * c - dIm * s, oIm = dRe * s + dIm * c;
        Bins::template toUp<2> (z, z + 1, k, { eRe - oIm, eIm + oRe });
        Bins::template toDown<2> (z, z + 1, j, { eRe + oIm, oRe - eIm });
    }

    return k;
}

/** Even lengths N, as complex transforms of M = N / 2 points: z[m] = x[2m] + i x[2m + 1]. Z, its spectrum, is parted
    into the spectra of the even and the odd samples, which one radix-2 butterfly joins:
    X[k] = E[k] + W^k O[k], with E[k] = (Z[k] + conj Z[M - k]) / 2, O[k] = (Z[k] - conj Z[M - k]) / 2i and
    W = exp (-2 pi i / N); and back, Z[k] = E[k] + i O[k].

    FFTW's complex codelets, as its estimating planner picks them, run about twice as fast as its real ones up to a
    few thousand points, and at every length back. The butterfly is a pass over the bins that has to run anyway, to
    lay them out as the caller keeps them and to scale the inverse, so it costs next to nothing of its own.
*/
template <typename T>
class HalfLengthTransform final : public RealFft<T>
{
public:
    explicit HalfLengthTransform (int size)
        : m (static_cast<std::size_t> (size / 2)),
          own (2 * m, 2 * m,
               [points = size / 2] (OwnPlans<T>& plans)
               {
                   plans.forward = Api::planComplex (points, asBins (plans.samples), asBins (plans.bins), FFTW_FORWARD,
                                                     FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
                   plans.inverse = Api::planComplex (points, asBins (plans.bins), asBins (plans.samples), FFTW_BACKWARD,
                                                     FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
               })
    {
        for (std::size_t k = 0; k <= m / 2; ++k)
        {
            const double angle = std::numbers::pi * static_cast<double> (k) / static_cast<double> (m);
            cosines.push_back (static_cast<T> (platform::cosine (angle)));
            sines.push_back (static_cast<T> (platform::sine (angle)));
        }
    }

    bool isPlanned() const noexcept { return own.isPlanned(); }

    void forward (T* spectrum, const T* samples) noexcept override
    {
        transformHalf (samples);
        join<2> (spectrum, spectrum + 1);
    }

    void inverse (T* samples, const T* spectrum) noexcept override
    {
        part<2> (spectrum, spectrum + 1);
        transformHalfBack (samples);
    }

    void forwardSplit (T* re, T* im, const T* samples) noexcept override
    {
        transformHalf (samples);
        join<1> (re, im);
    }

    void inverseSplit (T* samples, const T* re, const T* im) noexcept override
    {
        part<1> (re, im);
        transformHalfBack (samples);
    }

private:
    using Api = Fftw<T>;

    void transformHalf (const T* samples) noexcept
    {
        auto* source = const_cast<T*> (samples); // The plan preserves its input.

        if (!suitsPlan (source))
            source = std::copy_n (samples, 2 * m, own.samples) - 2 * m;

        Api::complex (own.forward, asBins (source), asBins (own.bins));
    }

    void transformHalfBack (T* samples) noexcept
    {
        if (suitsPlan (samples))
            return Api::complex (own.inverse, asBins (own.bins), asBins (samples));

        Api::complex (own.inverse, asBins (own.bins), asBins (own.samples));
        std::copy_n (own.samples, 2 * m, samples);
    }

    /** X from Z, into bins `step` values apart: pairs of (re, im), or parts of their own. Bins k and M - k are made
        together, as X[M - k] = conj (E[k] - W^k O[k]).
    */
    template <std::size_t step>
    void join (T* re, T* im) noexcept
    {
        const T* const z = own.bins;
        const std::size_t m = this->m;
        std::size_t k = 1;

        if constexpr (std::is_same_v<T, double>)
            if (hasAvx2)
                k = runAvx2 ([=, this]
                             { return joinBins<FourBins, step> (re, im, z, cosines.data(), sines.data(), m, k); });

        joinBins<OneBin<T>, step> (re, im, z, cosines.data(), sines.data(), m, k);
        re[0] = z[0] + z[1];
        im[0] = 0;
        re[m * step] = z[0] - z[1];
        im[m * step] = 0;

        // W^(M / 2) = -i, so that X[M / 2] = conj Z[M / 2].
        if (m % 2 == 0)
        {
            re[m / 2 * step] = z[m];
            im[m / 2 * step] = -z[m + 1];
        }
    }

    /** Z from X, divided by N, which the complex transform back leaves as the samples. The imaginary parts of the
        first and the last bin are not read: a real signal has none.
    */
    template <std::size_t step>
    void part (const T* re, const T* im) noexcept
    {
        T* const z = own.bins;
        const std::size_t m = this->m;
        const T scale = T { 1 } / static_cast<T> (2 * m);
        std::size_t k = 1;

        if constexpr (std::is_same_v<T, double>)
            if (hasAvx2)
                k = runAvx2 (
                    [=, this]
                    { return partBins<FourBins, step> (z, re, im, cosines.data(), sines.data(), m, scale, k); });

        partBins<OneBin<T>, step> (z, re, im, cosines.data(), sines.data(), m, scale, k);
        z[0] = (re[0] + re[m * step]) * scale;
        z[1] = (re[0] - re[m * step]) * scale;

        if (m % 2 == 0)
        {
            z[m] = 2 * scale * re[m / 2 * step];
            z[m + 1] = -2 * scale * im[m / 2 * step];
        }
    }

    const std::size_t m;
    OwnPlans<T> own;               // Its bins are Z.
    std::vector<T> cosines, sines; // Of pi k / M, for k = 0 ... M / 2.
};

} // namespace

template <typename T>
std::unique_ptr<RealFft<T>> RealFft<T>::create (int size)
{
    if (size < 1)
        return nullptr;

    if (size % 2 == 0)
    {
        auto transform = std::make_unique<HalfLengthTransform<T>> (size);
        return transform->isPlanned() ? std::move (transform) : nullptr;
    }

    auto transform = std::make_unique<FftwTransform<T>> (size);
    return transform->isPlanned() ? std::move (transform) : nullptr;
}

template class RealFft<float>;
template class RealFft<double>;
} // namespace platform
