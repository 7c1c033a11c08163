#include "eqeditor/match/CurveShape.h"

#include "eqmodel/SimplifyCurve.h"

namespace eqmatchui
{
void CurveShape::update (const VMGuts& viewModel, const Mapping& mapping)
{
    constexpr int maxPasses = 128;

    const int changes = viewModel.changeCounter (curve);
    VMGuts::Points levels;

    if ((changes == seenChanges && mapping == seenMapping) || !viewModel.tryCopyCurve (curve, levels))
        return;

    seenChanges = changes;
    seenMapping = mapping;
    outline.points.clear();
    columns.clear();

    for (const auto index : equi::simplifyCurve (levels, tolerance, maxPasses))
    {
        const float x = float (index) * mapping.pixelsPerPoint, y = mapping.yOf (levels[index]);

        if (x > mapping.right)
            break;

        outline.points.emplace_back (x, y);
        columns.push_back ({ x, mapping.bottom, std::min (y, mapping.bottom) });
    }
}
} // namespace eqmatchui
