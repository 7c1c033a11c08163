/*
 * Holds four layers, one for each mouse state, and paints the one for the current state. The
 * colour constructors wrap their colours in layers and end in the constructor that takes layers,
 * which adopts the normal layer's bounds.
 */
#include "gui/layers/MouseStateITag.h"

#include "gui/layers/ColorITag.h"

namespace agui
{
namespace
{
constexpr float overBrightening = 0.1f, downDarkening = 0.1f, disabledBrightening = 0.5f;
}

MouseStateITag::MouseStateITag (juce::Colour normal, FillStyle style)
    : MouseStateITag (normal, normal.brighter (overBrightening), normal.darker (downDarkening), style)
{}

MouseStateITag::MouseStateITag (juce::Colour normal, juce::Colour over, juce::Colour down, FillStyle style)
    : MouseStateITag (miniwl::makeRef<ColorITag> (normal, style), miniwl::makeRef<ColorITag> (over, style),
                      miniwl::makeRef<ColorITag> (down, style),
                      miniwl::makeRef<ColorITag> (normal.brighter (disabledBrightening), style))
{}

MouseStateITag::MouseStateITag (ITagPtr normal, ITagPtr over, ITagPtr down, ITagPtr disabled)
    : MouseStateITag (Type::mouseState)
{
    // Must come before the moves below, which empty normal.
    adoptBoundsOf (normal);
    // The order must match the numeric values of MouseState, which index this array.
    stateTags = { std::move (normal), std::move (over), std::move (down), std::move (disabled) };
}

void MouseStateITag::adoptBoundsOf (const ITagPtr& tag)
{
    if (tag != nullptr && !tag->hasNoOwnSize())
        setBounds (tag->getBounds());
}

void MouseStateITag::paintContent (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto index = size_t (getMouseState());

    if (index >= stateTags.size())
        return;

    // The normal layer may itself be null, as after default construction, hence the second check.
    if (const auto& shown = isValidITag (stateTags[index]) ? stateTags[index] : stateTags.front(); shown != nullptr)
        shown->paintInRectF (g, area);
}

// A SwitchStateITag passes this cast too, as it derives from MouseStateITag.
miniwl::RefPtr<MouseStateITag> asMouseStateITag (const ITagPtr& tag)
{
    return miniwl::RefPtr<MouseStateITag> (dynamic_cast<MouseStateITag*> (tag.get()));
}
} // namespace agui
