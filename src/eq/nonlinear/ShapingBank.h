#pragma once

#include "dsp/math/ChannelPair.h"
#include "dsp/math/SampleTime.h"
#include "eq/design/EQFilterType.h"

#include <array>

namespace dsp1d
{
/** One stereo filter section whose coefficients can move in a straight line from one design to the next. */
class ShapingSection
{
public:
    struct Settings
    {
        EQFilterType type = EQFilterType::bell;
        double freq = 1000.0, gainDb = 0.0, q = 1.0, slope = 2.0;

        bool operator== (const Settings&) const = default;
    };

    /** Read by prepare() and startMove(). */
    Settings settings;

    /** Designs, and ends any move. */
    void prepare (double sampleRate) noexcept;

    /** Makes the last design the start of a move to the present settings. False if there is nowhere to go. */
    bool startMove() noexcept;

    void clearState() noexcept { s1 = s2 = ChannelPair {}; }

    ChannelPair process (ChannelPair x) noexcept { return filter (x, coefficients); }

    /** `progress` runs from 0 to 1 over the move. */
    ChannelPair processMoving (ChannelPair x, double progress) noexcept
    {
        Coefficients now;
        for (std::size_t i = 0; i < now.size(); ++i)
            now[i] = previous[i] + (coefficients[i] - previous[i]) * progress;
        return filter (x, now);
    }

private:
    /** b0, b1, b2, a1, a2. */
    using Coefficients = std::array<ChannelPair, 5>;

    // Transposed direct form II.
    ChannelPair filter (ChannelPair x, const Coefficients& c) noexcept
    {
        constexpr double antiDenormal = 1e-18;
        const auto y = c[0] * x + (s1 + antiDenormal);
        s1 = c[1] * x + s2 - c[3] * y;
        s2 = c[2] * x - c[4] * y;
        return y;
    }

    void design() noexcept;

    ChannelPair s1 {}, s2 {};
    Coefficients previous {}, coefficients {};
    Settings designed;
    double sampleRate = defaultSampleRate;
};

/** Three sections in series. New settings are noticed at the next window boundary and reached one window later.
    Audio thread only. A copy runs on from where the original is, and may be assigned back to it.
*/
class ShapingBank
{
public:
    using Settings = std::array<ShapingSection::Settings, 3>;

    /** Starts flat. */
    explicit ShapingBank (double windowMs) noexcept;

    void setSettings (const Settings&) noexcept;

    /** Both clear the state and take up the settings at once. */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    ChannelPair process (ChannelPair x) noexcept
    {
        if (counter == window)
            startWindow();

        if (moving)
            x = processMoving (x);
        else
            x = sections[2].process (sections[1].process (sections[0].process (x)));

        ++counter;
        return x;
    }

private:
    void startWindow() noexcept;
    ChannelPair processMoving (ChannelPair) noexcept;

    double windowMs;
    std::array<ShapingSection, std::tuple_size_v<Settings>> sections;
    int counter = 0, window = 1;
    bool moving = false;
};
} // namespace dsp1d
