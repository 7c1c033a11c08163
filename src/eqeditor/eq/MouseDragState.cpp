/*
 * Anchors a drag and picks the band whose vertical key becomes the reference that gain changes are
 * scaled by.
 */
#include "eqeditor/eq/MouseDragState.h"

namespace equi
{
void MouseDragState::start (const EqViewModel& viewModel, juce::Point<float> point, int plotHeight)
{
    startPoint = point;

    if (band == noBand)
        return;

    const float zero = viewModel.levelToPosition (0.0f, true, false);
    // Pixels grow downwards, positions upwards: pixel 50 of 200 is position 0.75, which is 0.25
    // above a zero line at 0.5.
    const float anchorOffset = 1.0f - point.y / float (plotHeight) - zero;
    const auto offsetOf = [&] (int other) { return viewModel.bandHandle (other).y - zero; };
    int leader = band;
    float farthest = 0.0f;

    // A pressed band exactly on the 0 dB line leads itself, since the empty list skips the search.
    for (const int other : offsetOf (band) == 0.0f ? BandList() : viewModel.selectedBands())
    {
        // A positive product means that both lie on the same side of the line.
        if (const float offset = offsetOf (other); offset * anchorOffset > 0.0f && std::abs (offset) > farthest)
        {
            leader = other;
            farthest = std::abs (offset);
        }
    }

    reference = { leader, viewModel.verticalKey (leader) };
}
} // namespace equi
