#pragma once

#include "framework/params/ParamOwnerList.h"

#include <span>
#include <vector>

namespace dsp1d
{
/** Gives the audio thread one value per parameter per block, and tells it which of them changed since the block before.

    Parameters are added while the owner is built. Looking up one that was not throws miniwl::MErrorCode 2.
*/
class ModuleParamMap
{
public:
    /** Does nothing for a parameter that is there already. */
    void addParam (const AParam::Ptr&);
    void insertAll (std::span<const AParam::Ptr>);

    /** In the order they were added. */
    const ParamList& getParams() const noexcept { return params; }

    /** Call at the start of every block. Costs one comparison while nothing moves. */
    void refresh() noexcept;

    /** Forgets the values, so that the next refresh marks every parameter as changed. */
    void clearEntries() noexcept;

    double getNormalised (const AParam& param) const { return entryOf (param).normalised; }
    double getValue (const AParam&) const;
    bool isOn (const AParam& param) const { return getNormalised (param) > 0.5; }

    /** The marks last for exactly one block. */
    bool paramChanged (const AParam& param) const { return entryOf (param).changed; }
    bool anyChanged (std::span<const AParam::Ptr>) const;

    /** True if any parameter was touched before the last refresh, even if it ended where it began. */
    bool changedThisBlock() const noexcept { return touched; }

private:
    static constexpr double unknown = -1.0;

    struct Entry
    {
        const AParam* param;
        double normalised = unknown;
        bool changed = true;
    };

    const Entry& entryOf (const AParam&) const;

    ParamList params;
    std::vector<Entry> entries;
    ParamOwnerList changeCounter;
    bool touched = false;
};
} // namespace dsp1d
