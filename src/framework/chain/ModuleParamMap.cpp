/*
 * Copies the parameters' normalised values into entries at refresh(), so that reads within a block
 * agree even if a parameter moves meanwhile. changeCounter lets refresh() skip the copying while
 * nothing is touched.
 */
#include "framework/chain/ModuleParamMap.h"

#include "core/Exception.h"

#include <algorithm>
#include <utility>

namespace dsp1d
{
void ModuleParamMap::addParam (const AParam::Ptr& param)
{
    if (std::ranges::count (entries, param.get(), &Entry::param) != 0)
        return;

    params.push_back (param);
    entries.push_back ({ param.get() });
    changeCounter.add (param.get());
    changeCounter.forceChanged();
}

void ModuleParamMap::insertAll (std::span<const AParam::Ptr> list)
{
    for (const auto& param : list)
        addParam (param);
}

void ModuleParamMap::refresh() noexcept
{
    // touched takes the new state and hasStaleMarks the previous one. If a value moves before
    // block 1 only, block 1 sets its mark, block 2 clears it and block 3 does neither.
    const bool hasStaleMarks = std::exchange (touched, changeCounter.changedSinceLastCheck());

    if (touched)
    {
        for (auto& entry : entries)
        {
            const auto now = entry.param->getNormalised();
            entry.changed = std::exchange (entry.normalised, now) != now;
        }
    }
    else if (hasStaleMarks)
    {
        for (auto& entry : entries)
            entry.changed = false;
    }
}

void ModuleParamMap::clearEntries() noexcept
{
    // The marker of -1 differs from every normalised value in 0..1. Until the next refresh,
    // getNormalised() returns it and isOn() is false.
    for (auto& entry : entries)
        entry.normalised = unknown;

    changeCounter.forceChanged();
}

double ModuleParamMap::getValue (const AParam& param) const
{
    return param.getInfo()->normalisedToReal (getNormalised (param));
}

bool ModuleParamMap::anyChanged (std::span<const AParam::Ptr> list) const
{
    return std::ranges::any_of (list, [this] (const auto& param) { return paramChanged (*param); });
}

const ModuleParamMap::Entry& ModuleParamMap::entryOf (const AParam& param) const
{
    // A module has a handful of parameters, for which a search beats a hash.
    const auto found = std::ranges::find (entries, &param, &Entry::param);

    if (found == entries.end())
        throw miniwl::MErrorCode::notFound;

    // The reference holds only until addParam() next grows entries.
    return *found;
}
} // namespace dsp1d
