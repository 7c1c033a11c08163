#pragma once

#include "gui/layers/FilledITag.h"
#include "gui/style/ITag.h"
#include "gui/style/MouseState.h"

#include <array>

namespace agui
{
/** Shows one layer for each mouse state, and the normal one for a state that has none.

    The state layers are held but not listened to, and each fills the whole area whatever its own bounds.
*/
class MouseStateITag : public ITag, public MouseStateFollower
{
public:
    MouseStateITag() : MouseStateITag (Type::mouseState) {}

    /** Colour layers: brighter when over, darker when down, washed out when disabled. */
    explicit MouseStateITag (juce::Colour normal, FillStyle style = FillStyle::rounded);
    MouseStateITag (juce::Colour normal, juce::Colour over, juce::Colour down, FillStyle style = FillStyle::rounded);

    /** Takes the bounds of the normal layer, if that has a size of its own. */
    MouseStateITag (ITagPtr normal, ITagPtr over, ITagPtr down, ITagPtr disabled = {});
    MouseStateITag (ITagPtr normal, ITagPtr down) : MouseStateITag (std::move (normal), ITagPtr(), std::move (down)) {}

    ITagPtr getTag (MouseState mouseState) const { return stateTags.at (size_t (mouseState)); }
    ITagPtr getNormalTag() const { return getTag (MouseState::normal); }
    ITagPtr getOverTag() const { return getTag (MouseState::over); }
    ITagPtr getDownTag() const { return getTag (MouseState::down); }
    ITagPtr getDisabledTag() const { return getTag (MouseState::disabled); }

    void setTag (MouseState mouseState, const ITagPtr& tag) { setAndNotify (stateTags.at (size_t (mouseState)), tag); }
    void setNormalTag (const ITagPtr& tag) { setTag (MouseState::normal, tag); }
    void setOverTag (const ITagPtr& tag) { setTag (MouseState::over, tag); }
    void setDownTag (const ITagPtr& tag) { setTag (MouseState::down, tag); }
    void setDisabledTag (const ITagPtr& tag) { setTag (MouseState::disabled, tag); }

protected:
    explicit MouseStateITag (Type type) : ITag (type), MouseStateFollower (static_cast<RepaintCallback&> (*this)) {}

    /** Takes the layer's bounds if it exists and has a size of its own. */
    void adoptBoundsOf (const ITagPtr& tag);

    void paintContent (juce::Graphics& g, juce::Rectangle<float> area) override;

private:
    std::array<ITagPtr, 4> stateTags;
};

/** The layer as a mouse-state layer, or null. */
miniwl::RefPtr<MouseStateITag> asMouseStateITag (const ITagPtr& tag);
} // namespace agui
