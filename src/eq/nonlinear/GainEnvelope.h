#pragma once

#include "eq/nonlinear/TimeConstantFit.h"

#include <array>

namespace dsp1d
{
/** Three shares that add up to 1, or are all 0. */
class NormalisedWeights
{
public:
    static constexpr std::size_t size = 3;

    NormalisedWeights() = default;
    NormalisedWeights (double a, double b, double c) noexcept : raw { a, b, c } {}

    void set (std::size_t index, double value) noexcept { raw[index] = value; }

    double operator[] (std::size_t index) const noexcept
    {
        const auto sum = raw[0] + raw[1] + raw[2];
        return sum != 0.0 ? raw[index] / sum : 0.0;
    }

private:
    std::array<double, size> raw { 1.0, 1.0, 1.0 };
};

/** Smooths gain reduction as several capacitors would: the value is warped, shared out among three followers with
    times of their own, summed and unwarped. Audio thread only.
*/
class GainEnvelope
{
public:
    struct Settings
    {
        /** The weights share these out among the followers. */
        double riseBaseMs = 25.0, fallBaseMs = 250.0;
        double lawShape = 0.0;
        NormalisedWeights targetWeights, riseWeights, fallWeights;
    };

    GainEnvelope (double maxRiseMs, double maxFallMs) noexcept;
    GainEnvelope (const GainEnvelope&) = delete;
    GainEnvelope& operator= (const GainEnvelope&) = delete;

    /** Also resets. */
    void setSampleRate (double) noexcept;

    void setSettings (const Settings&) noexcept;
    void reset() noexcept;

    /** All that next() changes. */
    using Position = std::array<ChannelPair, NormalisedWeights::size>;
    Position getPosition() const noexcept { return { followers[0].state, followers[1].state, followers[2].state }; }
    void setPosition (const Position& position) noexcept
    {
        for (std::size_t k = 0; k < followers.size(); ++k)
            followers[k].state = position[k];
    }

    /** Advances one frame. In and out are gain reductions in dB. */
    ChannelPair next (ChannelPair reductionDb) noexcept { return unwarp (follow (warp (reductionDb))); }

    /** The three steps of next(), for a caller that takes many frames through each in turn. Only follow() has a state.
     */
    ChannelPair warp (ChannelPair reductionDb) const noexcept { return law.apply (reductionDb); }
    ChannelPair follow (ChannelPair warped) noexcept
    {
        for (auto& follower : followers)
        {
            const auto target = follower.share * warped;
            const auto c = follower.state < target ? follower.rise : follower.fall;
            follower.state = (follower.state - target) * c + target;
        }
        return (followers[1].state + followers[0].state) + followers[2].state;
    }
    ChannelPair unwarp (ChannelPair sum) const noexcept { return law.applyInverse (sum); }

private:
    struct Follower
    {
        ChannelPair state, share, rise, fall;
    };

    void updateFollowers() noexcept;

    static constexpr double lawScale = 16.0;

    Settings settings;
    CurveLaw law { lawScale };
    TimeConstantFit riseFit, fallFit;
    std::array<Follower, NormalisedWeights::size> followers {};
};
} // namespace dsp1d
