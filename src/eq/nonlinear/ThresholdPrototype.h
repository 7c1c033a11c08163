#pragma once

#include "core/memory/RefObj.h"
#include "eq/nonlinear/CurveLaw.h"
#include "eq/nonlinear/SegmentTable.h"

namespace dsp1d
{
/** The settings of the compressor's static curve. */
struct CurveParams
{
    double ratio = 1.0;
    double rectifierScale = 6.0; ///< The width of the threshold's knee: decibels to `scaleDivisor` rectifier units.
    double limit = 60.0;         ///< The most gain reduction, in dB. Positive.
    double limitKnee = 6.0;      ///< Half the width of the knee round `limit`, in dB.
    double shape = 0.0;          ///< See CurveLaw::setShape.

    bool operator== (const CurveParams&) const = default;
};

namespace details
{
template <typename Sample>
class ThresholdPrototype;

/** The static curve: from a detector level to a gain change, both in dB. Used by one thread at a time. */
template <>
class ThresholdPrototype<double>
{
public:
    /** The shape of the threshold: about 0 for negative input and about x for positive. */
    class Rectifier : public miniwl::RefObj
    {
    public:
        using Ptr = miniwl::RefPtr<const Rectifier>;

        virtual double scaleDivisor() const noexcept = 0;

        /** The input below which the result counts as zero. */
        virtual double lowerBound() const noexcept = 0;

        virtual double rectify (double x) const noexcept = 0;
    };

    /** Needed before anything is evaluated. Leaves the table as it is. */
    void setRectifier (Rectifier::Ptr) noexcept;

    /** False if it had these settings already. Settings that are not all finite leave the curve as it was. */
    bool setParams (const CurveParams&) noexcept;
    const CurveParams& getParams() const noexcept { return params; }

    /** Never positive. Too slow for every sample: use the table there. */
    double evaluate (double levelDb) const noexcept;

    /** Tabulates the curve, lowered so that it starts at exactly 0 dB. */
    void rebuildTable() noexcept;
    const SegmentTable& getTable() const noexcept { return table; }

private:
    void updateCurve() noexcept;
    double limited (double reductionDb) const noexcept;

    static constexpr double lawScale = 3.0, highestLevelDb = 96.0;

    CurveParams params;
    Rectifier::Ptr rectifier;

    CurveLaw law { lawScale };
    double dbPerRectifierUnit = 1.0, reductionPerDb = 0.0;
    double limit = 0.0, kneeLow = 0.0, kneeHigh = 0.0;
    SegmentTable table;
};
} // namespace details
} // namespace dsp1d
