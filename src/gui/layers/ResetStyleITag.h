#pragma once

#include "gui/layers/MouseStateITag.h"

namespace agui
{
/** The circular arrow of a reset button. It is drawn at the origin, as wide and high as the area is wide. */
class ResetStyleITag : public MouseStateITag
{
public:
    explicit ResetStyleITag (juce::Colour colour);

private:
    class ResetStyleITagImpl;
};
} // namespace agui
