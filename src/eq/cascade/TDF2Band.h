#pragma once

#include "eq/cascade/TDF2StateBank.h"

#include <memory>

namespace dsp1d
{
/**
    Runs a digital cascade in place, and crossfades when it is given a new one.

    Time passes in intervals of one fade length. When an interval ends and a new target waits, the next interval is
    y = (1 - g)·old{x} + new{g·x} with g rising from 0 to 1 along a raised cosine: the new filter starts from silence
   and hears its input fade in without a corner, so it has no transient, however strongly it boosts. Of several targets
   given within one interval only the last is heard.

    The owner serialises all calls. Only `setChannels` allocates.
*/
class TDF2BandBase
{
public:
    virtual ~TDF2BandBase() = default;

    /** Ends with a reset. Until it is called, audio passes unchanged. */
    virtual void setChannels (int channels) = 0;
    virtual int channelCount() const noexcept = 0;

    /** Clears the states and takes the target without a fade, as well as any target given before the next block. */
    virtual void jumpToTarget() noexcept = 0;
    void reset() noexcept { jumpToTarget(); }

    /** Sets the target. One that equals the last starts no fade. */
    virtual void setSections (const SectionCascade& digital) noexcept = 0;

    /** A row holds one interleaved channel pair, or one channel. Rows beyond the channel count stay unfiltered. */
    virtual void processPairs (AudioBufferView<MyComplex<double>> view) noexcept = 0;
    virtual void processPlanar (AudioBufferView<double> view) noexcept = 0;

    /**
        True between two intervals, or after a jump, with no target waiting. A settled band whose target is empty can be
        left out.
    */
    virtual bool isSettled() const noexcept = 0;

    /**
        Call this for a block in which the band is left out. Otherwise its first target after a reset would cut in
        without a fade.
    */
    virtual void skipBlock() noexcept = 0;

    virtual bool isDoubleDouble() const noexcept = 0;
};

/** `doubleDouble` is 0 for plain arithmetic, and 1 for about 32 digits at several times the cost. */
template <int maxSections, int doubleDouble>
class TDF2Band final : public TDF2BandBase
{
public:
    static_assert (maxSections == SectionCascade::capacity);

    /** The fade length, in samples, stays the owner's and is read at every block. Reset the band after changing it. */
    explicit TDF2Band (const int& ownersFadeLength) noexcept
        : fadeLength (ownersFadeLength), position (intervalLength())
    {}
    explicit TDF2Band (int&&) = delete;

    void setChannels (int channels) override;
    int channelCount() const noexcept override { return banks[0].channelCount(); }
    void jumpToTarget() noexcept override;
    void setSections (const SectionCascade& digital) noexcept override;
    void processPairs (AudioBufferView<MyComplex<double>> view) noexcept override;
    void processPlanar (AudioBufferView<double> view) noexcept override;
    bool isSettled() const noexcept override { return position >= intervalLength() && !targetWaiting; }
    void skipBlock() noexcept override { jumpPending = false; }
    bool isDoubleDouble() const noexcept override { return doubleDouble != 0; }

private:
    int intervalLength() const noexcept { return std::max (fadeLength, 1); }
    void startInterval() noexcept;

    template <typename Sample>
    void process (AudioBufferView<Sample> view) noexcept;

    template <typename Sample>
    void crossfade (AudioBufferView<Sample> chunk) noexcept;

    std::array<TDF2StateBank<doubleDouble != 0>, 2> banks;
    std::size_t active = 0;
    const int& fadeLength;
    int position;
    TDF2CoefficientSet previous, current, target;
    bool fading = false, targetWaiting = false, jumpPending = true;
};

extern template class TDF2Band<16, 0>;
extern template class TDF2Band<16, 1>;

/**
    Unless `band` has this kind of arithmetic already, replaces it by one that has, running `digital` from cleared
    states. Allocates.
*/
void setBandArithmetic (std::unique_ptr<TDF2BandBase>& band, bool doubleDouble, const int& ownersFadeLength,
                        int channels, const SectionCascade& digital);
} // namespace dsp1d
