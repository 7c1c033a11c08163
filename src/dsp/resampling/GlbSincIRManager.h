#pragma once

#include <compare>
#include <map>
#include <mutex>
#include <vector>

namespace dsp1d
{
/** What a resampler's kernel is made from. Frequencies are in Hz. */
struct SincParameters
{
    float targetRate = 44100.0f, sourceRate = 44100.0f;
    float cutoff = 22050.0f;   ///< Lowered to half of either rate if it lies above.
    int halfLen = 32;          ///< Input samples on each side, before it is widened for downsampling.
    int oversampling = 256;    ///< Table points per input sample.
    int maxStretch = 2;        ///< The highest speed that is served at full width.
    float windowParam = 20.0f; ///< Kaiser's beta; negative means 20.

    auto operator<=> (const SincParameters&) const = default; // NOLINT(modernize-use-nullptr)
};

/** One side of a Kaiser-windowed sinc. */
struct SincTable
{
    int halfLen, oversampling, maxStretch;
    float windowParam;
    std::vector<float> coefficients; ///< halfLen * oversampling + 1 values, then zeros for the kernel to overrun into.
    float ratio;                     ///< Input samples per output sample.
};

/** The process-wide cache of sinc tables. They never change and last until the module unloads. */
class GlbSincIRManager
{
public:
    static GlbSincIRManager& getInstance();

    /** Any thread but the audio thread: a missing table is built under a lock.

        Throws the integer 3 unless all parameters are finite, all but the window's are positive, the table is of a
        usable size, and neither rate is over 2048 times the other. Rates come from files, so this can happen.
    */
    const SincTable& getTable (const SincParameters& parameters);

private:
    std::mutex lock;
    std::map<SincParameters, SincTable> tables;
};
} // namespace dsp1d
