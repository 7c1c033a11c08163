#pragma once

#include "cabinet/match/EQMatcher.h"

#include <array>

namespace eqmatchui
{
using MatcherParam = er3::EQMatcher::Param;
using CaptureState = er3::EQMatcher::CaptureState;

/** The matcher's two spectra. The user knows them as "Reference" and "Input". */
enum class Side
{
    target = 0,
    source = 1
};

inline constexpr std::array bothSides { Side::target, Side::source };

/** The state in which the matcher captures this side. */
constexpr CaptureState captureStateOf (Side side) noexcept
{
    return side == Side::target ? CaptureState::target : CaptureState::source;
}

inline dsp1d::AParam& matcherParam (const er3::EQMatcher& matcher, MatcherParam type) noexcept
{
    return *matcher.getParam (type);
}
} // namespace eqmatchui
