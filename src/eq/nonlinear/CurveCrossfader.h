#pragma once

#include "eq/nonlinear/ThresholdPrototype.h"

namespace dsp1d
{
/** The compressor's gain computer: two tabulated curves, so that new settings fade in. Audio thread only. */
class CurveCrossfader
{
public:
    using Curve = details::ThresholdPrototype<double>;

    explicit CurveCrossfader (double windowMs) noexcept;

    /** Once, before use. */
    void attachRectifier (const Curve::Rectifier::Ptr&) noexcept;

    void prepare (double sampleRate) noexcept;

    /** The fade to new settings starts with the next frame. */
    void setParams (const CurveParams&) noexcept;

    /** Jumps to the latest settings. */
    void reset() noexcept;

    /** True once the current curve has the latest settings, as after reset(). Until they change again, valueAt()
        then changes nothing but its position in the window.
    */
    bool hasLatestSettings() const noexcept { return element[current].getParams() == latest; }

    struct Position
    {
        std::size_t current;
        bool crossfading;
        int counter;
    };
    Position getPosition() const noexcept { return { current, crossfading, counter }; }
    void setPosition (const Position& position) noexcept
    {
        current = position.current;
        crossfading = position.crossfading;
        counter = position.counter;
    }

    /** The gain change for a detector level, both in dB. Call once a frame. */
    ChannelPair valueAt (ChannelPair levelDb) noexcept
    {
        if (counter == window)
            startWindow();

        auto value = lookup (current, levelDb);
        if (crossfading)
        {
            const auto w = static_cast<double> (counter) / window;
            value = (1.0 - w) * lookup (1 - current, levelDb) + w * value;
        }
        ++counter;
        return value;
    }

private:
    ChannelPair lookup (std::size_t index, ChannelPair levelDb) const noexcept
    {
        const auto& table = element[index].getTable();
        return ChannelPair { table.lookup (levelDb[0]), table.lookup (levelDb[1]) };
    }

    void startWindow() noexcept;
    void giveLatestToCurrent() noexcept;

    const double windowMs;
    std::array<Curve, 2> element;
    CurveParams latest;
    std::size_t current = 0;
    bool crossfading = false;
    int counter = 0, window = 1;
};
} // namespace dsp1d
