/*
 * Reads a slot's colour, IR and curve from the processor at each call and keeps nothing.
 */
#include "editor/slots/CabSlot.h"

#include "editor/MvlUI.h"
#include "skin/SlotColours.h"

juce::Colour CabSlot::colour() const
{
    return cabIrStrokeColour (processor.getSettings(), index);
}

bool CabSlot::hasIr() const
{
    return !readIr (&dsp1d::ImpulseResponse::isEmpty);
}

juce::File CabSlot::file() const
{
    return readIr (&dsp1d::ImpulseResponse::getFile);
}

std::vector<float> CabSlot::displayCurve() const
{
    // Held across the test and the copy, so the IR cannot change in between. hasIr() takes the
    // lock again, so it has to be recursive.
    const std::scoped_lock lock (processor.getEditLock());

    if (!hasIr())
        return {};

    const auto curve = processor.getIrGroup().getLoader (index)->displayProcessor().getDisplayView().rowSpan (0);
    return { curve.begin(), curve.end() };
}

void CabSlot::chooseIr (const juce::Component& widget) const
{
    if (auto* editor = findParentMvlUI (&widget))
        editor->openLoadIrChooser (index, file());
}
