#pragma once

#include "processor/MvlAudioRoad.h"

#include <vector>

/** A parameter that the host sees. */
struct HostParam
{
    /** Every state holds a flat entry for every host parameter, but not every one is read back. */
    enum class RestoredBy
    {
        flatEntry,
        moduleState
    };

    dsp1d::AParam::Ptr param;
    RestoredBy restoredBy = RestoredBy::flatEntry;
};

/** Gives a new road's parameters the names and defaults that they have in the plug-in, and lists by host index those
    that the host sees. Call it once. */
std::vector<HostParam> publishHostParams (MvlAudioRoad&);

/** The parameters that every state saves and restores from its flat entries although the host does not see them:
    each EQ band's placement and dynamics, which the EQ editor sets. After the host's, in band order. */
std::vector<dsp1d::AParam::Ptr> savedOnlyParams (MvlAudioRoad&);
