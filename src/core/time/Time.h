#pragma once

#include <chrono>
#include <compare>
#include <cstdint>

namespace basekit
{
/** A span of time. */
class RelativeTime
{
public:
    constexpr explicit RelativeTime (double spanSeconds = 0.0) noexcept : numSeconds (spanSeconds) {}

    static constexpr RelativeTime seconds (double count) noexcept { return RelativeTime (count); }
    static constexpr RelativeTime milliseconds (std::int64_t count) noexcept
    {
        return RelativeTime (static_cast<double> (count) * 0.001);
    }

    constexpr double inSeconds() const noexcept { return numSeconds; }

    /** Truncated. */
    constexpr std::int64_t inMilliseconds() const noexcept { return static_cast<std::int64_t> (numSeconds * 1000.0); }

    auto operator<=> (const RelativeTime&) const = default;

private:
    double numSeconds;
};

/** A moment, in milliseconds since 1 January 1970 (UTC), and the system's clocks. Any thread. */
class Time
{
public:
    constexpr explicit Time (std::int64_t millisecondsSinceEpoch = 0) noexcept : millis (millisecondsSinceEpoch) {}

    static Time getCurrentTime() noexcept { return Time (currentTimeMillis()); }

    /** The wall clock, which can be set back. */
    static std::int64_t currentTimeMillis() noexcept { return millisecondsOf<std::chrono::system_clock>(); }

    /** Milliseconds since the system started. It only ever moves forward. */
    static std::int64_t getSteadyMillis() noexcept { return millisecondsOf<std::chrono::steady_clock>(); }

    /** The same, wrapping after 2^32 ms. */
    static std::uint32_t getMillisecondCounter() noexcept { return static_cast<std::uint32_t> (getSteadyMillis()); }

    static std::int64_t getHighResolutionTicks() noexcept
    {
        return std::chrono::steady_clock::now().time_since_epoch().count();
    }
    static constexpr std::int64_t getHighResolutionTicksPerSecond() noexcept
    {
        return std::chrono::steady_clock::period::den;
    }

    constexpr std::int64_t toMilliseconds() const noexcept { return millis; }
    constexpr RelativeTime operator- (Time other) const noexcept
    {
        return RelativeTime::milliseconds (millis - other.millis);
    }

    /** Adds whole milliseconds. */
    constexpr Time& operator+= (RelativeTime span) noexcept
    {
        millis += span.inMilliseconds();
        return *this;
    }

    auto operator<=> (const Time&) const = default;

private:
    template <typename Clock>
    static std::int64_t millisecondsOf() noexcept
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now().time_since_epoch()).count();
    }

    std::int64_t millis;
};
} // namespace basekit
