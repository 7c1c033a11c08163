/*
 * Keeps the selected tag ids and tells the listeners about each toggle.
 */
#include "app/viewmodels/MvlTagsViewModel.h"

void MvlTagsViewModel::toggleTag (int id)
{
    if (!selection.addIfNotAlreadyThere (id))
        selection.removeFirstMatchingValue (id);

    callListeners<Listener> (&Listener::selectionChanged, id);
}

void MvlTagsViewModel::tagRemoved (int id)
{
    // Toggling an id that isn't selected would select it.
    if (isSelected (id))
        toggleTag (id);
}
