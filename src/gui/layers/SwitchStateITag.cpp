/*
 * Paints an on or an off layer according to its own flag, in place of the state layers of the base
 * class. Mouse state changes go to both layers, so the hidden one is up to date when the switch
 * flips.
 */
#include "gui/layers/SwitchStateITag.h"

#include "gui/layers/ColorITag.h"

namespace agui
{
SwitchStateITag::SwitchStateITag (juce::Colour on, juce::Colour off, FillStyle style)
    : SwitchStateITag (miniwl::makeRef<ColorITag> (on, style), miniwl::makeRef<ColorITag> (off, style))
{}

SwitchStateITag::SwitchStateITag (ITagPtr on, ITagPtr off)
    : MouseStateITag (Type::switchState), onTag (std::move (on)), offTag (std::move (off))
{
    adoptBoundsOf (offTag);
    // Comes second so that the on layer's bounds win when both have a size.
    adoptBoundsOf (onTag);
}

void SwitchStateITag::setOnTag (ITagPtr tag)
{
    if (onTag == tag)
        return;

    onTag = std::move (tag);
    // The new layer has not been told the mouse state yet, so it gets it before the change is
    // announced.
    mouseStateChanged();
    notify();
}

void SwitchStateITag::paintContent (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (const auto& shown = switchState ? onTag : offTag; shown != nullptr)
        shown->paintInRectF (g, area);
}

void SwitchStateITag::mouseStateChanged()
{
    passMouseStateTo (onTag.get());
    passMouseStateTo (offTag.get());
}

miniwl::RefPtr<SwitchStateITag> asSwitchStateITag (const ITagPtr& tag)
{
    return miniwl::RefPtr<SwitchStateITag> (dynamic_cast<SwitchStateITag*> (tag.get()));
}
} // namespace agui
