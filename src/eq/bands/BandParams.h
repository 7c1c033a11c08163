#pragma once

#include "eq/design/EQFilterType.h"
#include "framework/params/AParam.h"
#include "framework/params/ChannelMode.h"

#include <array>

namespace dsp1d
{
/** Names a band's parameter. These numbers are not the places in the published list: see BandListIndex. */
enum class BandParamId
{
    used = 0,
    enabled = 1,
    type = 2,
    frequency = 3,
    gain = 4,
    slope = 5,
    q = 6,
    speakersType = 7,
    stereoPlacement = 8,
    panWidth = 9,
    dynamicOn = 10,
    threshold = 11,
    aboveRatio = 12,
    aboveRange = 13,
    belowRatio = 14,
    belowRange = 15,
    attack = 16,
    release = 17,
    detectorUsesSideChain = 18,
    detectorFreeMode = 19,
    detectorFrequency = 20,
    detectorQ = 21,
    onsetsMix = 22,
    relationUsesSideChain = 23,
    relationFreeMode = 24,
    relationFrequency = 25,
    relationQ = 26,
    relationMix = 27,
    aboveOn = 28,
    belowOn = 29,
    detectorChannel = 30,
    relationChannel = 31
};

/** The first places in a band's published list, whose order the host and the editor go by. */
enum class BandListIndex
{
    used = 0,
    enabled = 1,
    type = 2,
    slope = 3,
    frequency = 4,
    gain = 5,
    q = 6,
    stereoPlacement = 7,
    speakersType = 8,
    panWidth = 9,
    dynamicOn = 10
};

inline constexpr int numBandParams = 32;

/** How far a band's gain and dynamic ranges reach, to either side. */
inline constexpr double maxBandGainDb = 30.0;

/** A choice of every shape id, the reserved ones included. */
ParamInfo::Ptr makeFilterTypeChoice (EQFilterType defaultType);

/** A slope whose mapping, text and default follow the present value of `typeParam`, which it keeps alive.
    Without one it is the slope of a low-pass.
*/
ParamInfo::Ptr makeSlopeInfo (const AParam::Ptr& typeParam);

/** The parameters of one band, named "Band1 Used" and so on. Any thread may read them. */
class BandParams
{
public:
    /** `bandIndex` counts from 0, the names from 1. */
    explicit BandParams (int bandIndex);

    const AParam::Ptr& operator[] (BandParamId id) const noexcept { return byId[static_cast<std::size_t> (id)]; }
    const ParamList& getList() const noexcept { return list; }

    double value (BandParamId id) const { return (*this)[id]->getValue(); }
    bool isOn (BandParamId id) const noexcept { return (*this)[id]->isOn(); }

    EQFilterType type() const { return static_cast<EQFilterType> ((*this)[BandParamId::type]->getIndex()); }
    ChannelMode::Id placement() const
    {
        return static_cast<ChannelMode::Id> ((*this)[BandParamId::stereoPlacement]->getIndex());
    }

    /** Both used and enabled. */
    bool isActive() const noexcept { return isOn (BandParamId::used) && isOn (BandParamId::enabled); }

    /** "Dyn. On" counts only for a shape that has a gain. */
    bool isDynamic() const;

private:
    std::array<AParam::Ptr, numBandParams> byId;
    ParamList list;
};
} // namespace dsp1d
