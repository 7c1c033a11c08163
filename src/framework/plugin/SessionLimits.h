#pragma once

/** @file
    What a host may ask of a session. A rate or a block size beyond these reaches no module. Plain constants, so that a
    format entry can check a host's values before they reach anything else.
*/
namespace dsp1d
{
/** Session rates in Hz, ends included: the range that the product is tested at. Far beyond it a response could not
    be resampled to the session's rate, and whatever is sized by the rate would grow without bound. */
inline constexpr double minSessionRate = 8000.0, maxSessionRate = 768000.0;

/** False for a rate that is not a number. */
constexpr bool isSupportedSessionRate (double sampleRate) noexcept
{
    return sampleRate >= minSessionRate && sampleRate <= maxSessionRate;
}

/** The longest block that modules are prepared for. A host that announces more is served in pieces of this length. */
inline constexpr int maxPreparedBlockSize = 8192;
} // namespace dsp1d
