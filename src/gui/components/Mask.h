#pragma once

#include "gui/components/BaseComponent.h"

#include <limits>

namespace agui
{
/** A translucent overlay that darkens a panel: all of it, its shape path, or all but a vertical band. */
class Mask : public BaseComponent
{
public:
    /** The band that stays clear, between two x coordinates. With a NaN end there is none. */
    void setClearRange (float startX, float endX);
    void setClearRangeEnabled (bool enabled);

    /** Appears over all of its bounds but the target's area, which alone still gets the mouse. */
    void showAround (const juce::Component& target);

    /** On by default: what lies under the mask gets no clicks. */
    void setBlocksMouse (bool blocks) { setInterceptsMouseClicks (blocks, blocks); }

    void paint (juce::Graphics& g) override;

    juce::Colour colour { 0x7f000000 };
    float feather = 45.0f; ///< width in pixels of the gradient at each side of the band
    CornerRadii cornerRadii;

private:
    void paintAroundClearBand (juce::Graphics& g) const;

    bool clearRangeEnabled = false;
    float clearStart = std::numeric_limits<float>::quiet_NaN(), clearEnd = clearStart;
};
} // namespace agui
