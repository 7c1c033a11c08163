#pragma once

#include "gui/layers/MouseStateITag.h"

namespace agui
{
/** Shows an on layer or an off layer, and passes its mouse state on to both. */
class SwitchStateITag : public MouseStateITag
{
public:
    SwitchStateITag (juce::Colour on, juce::Colour off, FillStyle style = FillStyle::rounded);

    /** Takes the bounds of the on layer, or else of the off layer, if it has a size of its own. */
    SwitchStateITag (ITagPtr on, ITagPtr off);
    explicit SwitchStateITag (const ITagPtr& both) : SwitchStateITag (both, both) {}

    bool getState() const noexcept { return switchState; }
    void setState (bool on) { setAndNotify (switchState, on); }
    void setOnTag (ITagPtr tag);

protected:
    void paintContent (juce::Graphics& g, juce::Rectangle<float> area) override;

private:
    void mouseStateChanged() override;

    bool switchState = false;
    ITagPtr onTag, offTag;
};

/** The layer as a switch layer, or null. */
miniwl::RefPtr<SwitchStateITag> asSwitchStateITag (const ITagPtr& tag);
} // namespace agui
