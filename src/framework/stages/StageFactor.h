#pragma once

#include "framework/chain/ModuleParamMap.h"

#include <memory>
#include <vector>

namespace dsp1d
{
/** A control that contributes one factor to the amount that a stage applies. */
class StageFactor
{
public:
    virtual ~StageFactor() = default;

    virtual ParamList getParams() const = 0;

    /** Audio thread. `values` is the stage's map, which holds getParams(). */
    virtual double getFactor (const ModuleParamMap& values) const = 0;
};

using StageFactors = std::vector<std::unique_ptr<StageFactor>>;

/** 1 for an empty list. */
inline double productOf (const StageFactors& factors, const ModuleParamMap& values)
{
    double product = 1.0;

    for (const auto& factor : factors)
        product *= factor->getFactor (values);

    return product;
}
} // namespace dsp1d
