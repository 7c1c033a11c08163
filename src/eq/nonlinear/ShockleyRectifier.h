#pragma once

#include "eq/nonlinear/DiodeCurveTable.h"
#include "eq/nonlinear/ThresholdPrototype.h"

namespace dsp1d::details
{
/** A half-wave rectifier with the rounded knee of a real diode. The first one made builds the table that all share. */
template <typename Sample>
class ShockleyRectifier final : public ThresholdPrototype<Sample>::Rectifier
{
public:
    double scaleDivisor() const noexcept override { return 1.8; }
    double lowerBound() const noexcept override { return -1.0; }
    double rectify (double x) const noexcept override { return table.lookup (x + inputOffset); }

private:
    /** Moves the curve's asymptote through the origin. */
    static constexpr double inputOffset = 0.1618782;

    static const DiodeCurveTable& sharedTable()
    {
        constexpr double ideality = 2.5, thermalVolts = 0.026f;
        static const auto shared = makeDiodeCurveTable (-1.0, 1.0, 65535, ideality, thermalVolts);
        return shared;
    }

    const DiodeCurveTable& table = sharedTable();
};
} // namespace dsp1d::details
