/*
 * Keeps the view mode, announcing it only when it really changes, and a bit for each host
 * parameter being edited.
 */
#include "app/viewmodels/MvlViewModel.h"

#include <utility>

void MvlViewModel::setViewMode (int mode)
{
    if (std::exchange (viewMode, mode) != mode)
        callListeners<Listener> (&Listener::viewModeChanged, mode);
}

bool MvlViewModel::isParamEditing (int index) const noexcept
{
    // The bitset's own index operator checks no range, so -1 and 340 must stop here.
    return juce::isPositiveAndBelow (index, numHostParams) && paramsBeingEdited[index];
}

void MvlViewModel::markParam (int index, bool isEditing) noexcept
{
    if (juce::isPositiveAndBelow (index, numHostParams))
        paramsBeingEdited[index] = isEditing;
}
