#include "eqeditor/match/CurveShape.h"

#include "eqmodel/SimplifyCurve.h"

namespace eqmatchui
{
void CurveShape::update (const VMGuts& viewModel, const Mapping& mapping)
{
    constexpr int maxPasses = 128;

    const int changes = side ? viewModel.sideChangeCounter (*side) : viewModel.matchedChangeCounter();
    VMGuts::Points levels;

    if (changes == seenChanges && mapping == seenMapping)
        return;

    if (!(side ? viewModel.tryCopySideCurve (*side, levels) : viewModel.tryCopyMatchedCurve (levels)))
        return;

    seenChanges = changes;
    seenMapping = mapping;
    outline.points.clear();
    columns.clear();

    const auto add = [&] (unsigned index)
    {
        const float x = float (index) * mapping.pixelsPerPoint, y = mapping.yOf (levels[index]);
        outline.points.emplace_back (x, y);
        columns.push_back ({ x, mapping.bottom, std::min (y, mapping.bottom) });
    };

    // A thinned curve may keep no point between the last one on the right edge and the first beyond it, so the last
    // point that fits is added, or a flat curve would be a single point.
    const auto lastIndex = float (levels.size() - 1);
    const auto lastShown = unsigned (
        mapping.pixelsPerPoint > 0.0f ? std::min (mapping.right / mapping.pixelsPerPoint, lastIndex) : lastIndex);
    std::optional<unsigned> previous;

    for (const auto index : equi::simplifyCurve (levels, tolerance, maxPasses))
    {
        if (index > lastShown)
        {
            if (previous != lastShown)
                add (lastShown);

            break;
        }

        add (index);
        previous = index;
    }
}
} // namespace eqmatchui
