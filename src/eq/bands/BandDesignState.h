#pragma once

#include "eq/bands/KernelContext.h"
#include "eq/cascade/TDF2Band.h"
#include "eq/design/CascadeRinging.h"
#include "eq/design/EQFilterType.h"

#include <memory>
#include <optional>

namespace dsp1d
{
/** Everything that a filter's design depends on, but for the sample rate. */
struct BandSettings
{
    EQFilterType type = EQFilterType::flatGain;
    double slope = 2.0; ///< In units of 6 dB/oct.
    double frequency = 1000.0;
    double q = 1.0;
    double gainDb = 0.0;
    double digitalGainDb = 0.0; ///< Less than `gainDb` where a FIR make-up supplies the rest.

    BandSettings withGain (double db) const noexcept { return { type, slope, frequency, q, db, db }; }
    SectionCascade designAnalog() const;

    bool operator== (const BandSettings&) const = default;
};

/** A running filter that is designed again only when its settings change, and then crossfades to the new design.
    Used under the kernel's lock. Only setChannels() and setDoubleDouble() allocate.
*/
class BandDesignState
{
public:
    /** As a channel count: as many as the kernel has. */
    static constexpr int contextChannels = -1;

    explicit BandDesignState (const KernelContext&);

    /** With `jump`, the filter takes the design without a fade and from cleared states. */
    void design (const BandSettings&, bool jump = false);

    /** Fades to passing audio unchanged. */
    void setFlat() noexcept;

    /** Call whenever the context has been prepared. */
    void setChannels (int channels);
    void setDoubleDouble (bool on);

    /** Clears the states and takes the last design without a fade, as well as any made before the next block. */
    void reset() noexcept { band->jumpToTarget(); }

    /** No fade is running or waiting. */
    bool isSettled() const noexcept { return band->isSettled(); }

    /** A filter that is flat and settled costs next to nothing. */
    void process (AudioBufferView<double> io) noexcept;
    void processCopy (AudioBufferView<double> output, AudioBufferView<const double> input) noexcept;

    /** Call for a block in which the filter is left out, so that its next design still fades in. */
    void skipBlock() noexcept { band->skipBlock(); }

    /** Of the last design; empty while flat. The analog one has its frequencies in hertz. */
    const SectionCascade& getAnalog() const noexcept { return analog; }
    const SectionCascade& getDigital() const noexcept { return digital; }

    /** Any thread, without waiting: how many samples the last design rings for (see `dsp1d::ringingLength`) with its
        tail lifted by `liftDb` (see `dsp1d::RingingLadder`), or 1 while flat. Worked out by the thread that asks (see
        `KeptRinging`). */
    int ringingLength (double liftDb = 0.0) const noexcept { return ringing.lengthFor (liftDb); }

private:
    const KernelContext& context;
    std::unique_ptr<TDF2BandBase> band;
    std::optional<BandSettings> designed;
    SectionCascade analog, digital;
    KeptRinging ringing;
};
} // namespace dsp1d
