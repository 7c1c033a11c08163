#pragma once

#include "dsp/convolution/CrossfadeIRConvolver.h"
#include "dsp/fft/Windowing.h"
#include "eq/bands/ZEQBandSlot.h"
#include "eq/makeup/ChirpInverseDft.h"

#include <memory>
#include <vector>

namespace dsp1d
{
using BandSlots = std::vector<std::unique_ptr<ZEQBandSlot>>;

/** What decides the kind and the length of a make-up. */
struct MakeupSettings
{
    PhaseMode mode = PhaseMode::minimum;
    int precisionIndex = 0, crossoverIndex = 0;
    bool oneTapLonger = false; ///< Makes every length a power of two.

    bool operator== (const MakeupSettings&) const = default;
};

/** The FIR that follows the static bands of one pass, and makes up the difference between their recursive filters and
    their analog designs: in magnitude and phase for "Analog", in magnitude alone for "Mix". It delays the signal by
    half its length.

    The context and the bands outlive it. After construction, call rebuild() and then start() before it is first used.
*/
class FIRMakeup
{
public:
    /** Null for "Minimum". Allocates and plans transforms, but does not look at the bands yet. */
    static std::unique_ptr<FIRMakeup> create (const KernelContext&, const BandSlots&, const MakeupSettings&,
                                              ChannelPass);

    /** Designs over `fftLength` points, and keeps the middle `firLength` taps. */
    FIRMakeup (const KernelContext&, const BandSlots&, PhaseMode, int fftLength, int firLength, ChannelPass);
    virtual ~FIRMakeup() = default;

    /** Finishes whatever the first rebuild() left to do. It may take long, and needs no lock. */
    virtual void start() {}

    // The rest is called under the kernel's lock and does not allocate. Nor does it block, unless `wait` is set.

    /** Follows the bands as they are now. The new FIR is crossfaded in. */
    virtual void rebuild (bool wait = false);

    void process (AudioBufferView<double> io, bool wait = false);
    void reset() noexcept { convolver.reset(); }

protected:
    /** Hands a FIR that has been designed since the last call to the convolver. */
    virtual void install (bool wait);

    /** Whether the band is in this make-up. */
    bool covers (const ZEQBandSlot&) const;

    /** Returns the design spectrum, made flat. */
    ResponseView resetSpectrum() noexcept;

    void designTapsFromSpectrum() noexcept;
    void stageTaps() noexcept { convolver.stageIR (0, fir); }

    const BandSlots& bands;
    const double sampleRate;

    /** Of the spectrum's bins, in cycles per sample. */
    std::vector<double> frequencies;

private:
    /** What one band brought to the spectrum at the last rebuild, so that the next one redoes only the bands that
        changed: the blend of its responses, row by row, and what that was made from. */
    struct BandShare
    {
        bool isCovered = false;
        SectionCascade analog, digital;
        std::array<double, 2> weights {};
        ABuffer<MyComplex<double>> factors;
    };

    /** Designs the band's share anew unless the band is as it was. */
    void refreshShare (const ZEQBandSlot&, BandShare&) const;

    const PhaseMode mode;
    const ChannelPass pass;
    ChirpInverseDft transform;
    Windowing<double> window;
    ABuffer<MyComplex<double>> spectrum;
    ABuffer<double> taps;
    const AudioBufferView<double> fir;
    std::vector<BandShare> shares;
    CrossfadeIRConvolver convolver;
    bool tapsAreNew = false;
};
} // namespace dsp1d
