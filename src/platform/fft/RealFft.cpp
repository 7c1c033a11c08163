#include "platform/fft/RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstddef>
#include <mutex>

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
    static constexpr auto forward = fftwf_execute_dft_r2c;
    static constexpr auto inverse = fftwf_execute_dft_c2r;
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
    static constexpr auto forward = fftw_execute_dft_r2c;
    static constexpr auto inverse = fftw_execute_dft_c2r;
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
class FftwTransform final : public RealFft<T>
{
public:
    explicit FftwTransform (int size)
        : sampleCount (static_cast<std::size_t> (size)), spectrumCount (2 * (sampleCount / 2 + 1))
    {
        const std::scoped_lock guard (plannerLock);
        ownSamples = Api::allocate (sampleCount);
        ownSpectrum = Api::allocate (spectrumCount);

        if (ownSamples == nullptr || ownSpectrum == nullptr)
            return;

        // Measuring would take seconds, and would let the last bits of a render depend on the machine's load.
        forwardPlan = Api::planForward (size, ownSamples, asBins (ownSpectrum), FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
        inversePlan = Api::planInverse (size, asBins (ownSpectrum), ownSamples, FFTW_ESTIMATE);
    }

    FftwTransform (const FftwTransform&) = delete;
    FftwTransform& operator= (const FftwTransform&) = delete;

    ~FftwTransform() override
    {
        const std::scoped_lock guard (plannerLock);

        for (const auto plan : { forwardPlan, inversePlan })
            if (plan != nullptr)
                Api::destroy (plan);

        Api::release (ownSamples);
        Api::release (ownSpectrum);
    }

    bool isPlanned() const noexcept { return forwardPlan != nullptr && inversePlan != nullptr; }

    void forward (T* spectrum, const T* samples) noexcept override
    {
        auto* const source = const_cast<T*> (samples); // The plan preserves its input.

        if (suitsPlan (source) && suitsPlan (spectrum) && source != spectrum)
            return Api::forward (forwardPlan, source, asBins (spectrum));

        std::copy_n (samples, sampleCount, ownSamples);
        Api::forward (forwardPlan, ownSamples, asBins (ownSpectrum));
        std::copy_n (ownSpectrum, spectrumCount, spectrum);
    }

    void inverse (T* samples, const T* spectrum) noexcept override
    {
        // FFTW's inverse destroys its input and does not scale; one pass sees to both. Stepping by bins lets it
        // vectorise.
        const T scale = T { 1 } / static_cast<T> (sampleCount);

        for (std::size_t i = 0; i < spectrumCount; i += 2)
        {
            const T re = spectrum[i], im = spectrum[i + 1];
            ownSpectrum[i] = re * scale;
            ownSpectrum[i + 1] = im * scale;
        }

        inverseOwnSpectrum (samples);
    }

    void forwardSplit (T* re, T* im, const T* samples) noexcept override
    {
        auto* source = const_cast<T*> (samples); // The plan preserves its input.

        if (!suitsPlan (source))
            source = std::copy_n (samples, sampleCount, ownSamples) - sampleCount;

        Api::forward (forwardPlan, source, asBins (ownSpectrum));

        for (std::size_t i = 0; i < spectrumCount / 2; ++i)
        {
            re[i] = ownSpectrum[2 * i];
            im[i] = ownSpectrum[2 * i + 1];
        }
    }

    void inverseSplit (T* samples, const T* re, const T* im) noexcept override
    {
        // The pass that scales also joins the parts.
        const T scale = T { 1 } / static_cast<T> (sampleCount);

        for (std::size_t i = 0; i < spectrumCount / 2; ++i)
        {
            ownSpectrum[2 * i] = re[i] * scale;
            ownSpectrum[2 * i + 1] = im[i] * scale;
        }

        inverseOwnSpectrum (samples);
    }

private:
    void inverseOwnSpectrum (T* samples) noexcept
    {
        if (suitsPlan (samples))
            return Api::inverse (inversePlan, asBins (ownSpectrum), samples);

        Api::inverse (inversePlan, asBins (ownSpectrum), ownSamples);
        std::copy_n (ownSamples, sampleCount, samples);
    }

    using Api = Fftw<T>;

    static typename Api::Complex* asBins (T* pairs) noexcept
    {
        return reinterpret_cast<typename Api::Complex*> (pairs);
    }

    /** A plan may only run on arrays that are aligned like those it was made for. */
    static bool suitsPlan (T* array) noexcept { return Api::alignmentOf (array) == 0; }

    const std::size_t sampleCount, spectrumCount;
    T* ownSamples = nullptr;
    T* ownSpectrum = nullptr;
    typename Api::Plan forwardPlan = nullptr, inversePlan = nullptr;
};
} // namespace

template <typename T>
std::unique_ptr<RealFft<T>> RealFft<T>::create (int size)
{
    if (size < 1)
        return nullptr;

    auto transform = std::make_unique<FftwTransform<T>> (size);
    return transform->isPlanned() ? std::move (transform) : nullptr;
}

template class RealFft<float>;
template class RealFft<double>;
} // namespace platform
