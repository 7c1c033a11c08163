#pragma once

#include "eq/kernel/ZEQKernel.h"

#include <compare>
#include <vector>

namespace equi
{
using dsp1d::BandListIndex;
using dsp1d::EQFilterType;

inline constexpr int noBand = -1;
using BandList = std::vector<int>;

/** One parameter of one band. */
struct BandParamKey
{
    int band = noBand;
    BandListIndex param { -1 };

    bool operator== (const BandParamKey&) const = default;
};

using KeyList = std::vector<BandParamKey>;

/** These parameters of each band, band by band. */
inline KeyList keysOf (const BandList& bands, std::initializer_list<BandListIndex> params)
{
    KeyList keys;

    for (const int band : bands)
        for (const auto param : params)
            keys.push_back ({ band, param });

    return keys;
}

/** Numbers all of the kernel's parameters: first its own, then those of each band. Never stored. */
struct UnstableParamKey
{
    static constexpr int none = -1, firstBandKey = 11;

    explicit constexpr UnstableParamKey (int number) noexcept : value (number) {}
    constexpr UnstableParamKey (BandParamKey key) noexcept
        : value (int (key.param) < 0 ? none : firstBandKey + dsp1d::numBandParams * key.band + int (key.param))
    {}

    /** An empty key for one of the kernel's own parameters. */
    constexpr BandParamKey split() const noexcept
    {
        if (value < firstBandKey)
            return {};

        const int offset = value - firstBandKey;
        return { offset / dsp1d::numBandParams, BandListIndex (offset % dsp1d::numBandParams) };
    }

    /** Null if the kernel has no such parameter. */
    dsp1d::AParam::Ptr paramIn (const dsp1d::ZEQKernel& kernel) const
    {
        if (value < firstBandKey)
            return kernel.getParam (value);

        const auto [band, param] = split();
        return band < kernel.getNumBands() ? kernel.getBand (band).getParam (param) : nullptr;
    }

    auto operator<=> (const UnstableParamKey&) const = default; // NOLINT(modernize-use-nullptr)

    int value;
};
} // namespace equi
