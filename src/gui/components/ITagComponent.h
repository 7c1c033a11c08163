#pragma once

#include "gui/components/BaseComponent.h"

namespace agui
{
/** A component that is itself a layer of class `Layer`, painted over its whole area.

    Where both bases use a name, it means the component's; `layer()` reaches the other, as in
    `strip.layer().setColour (...)`. It is owned as a component: never put it into a counted reference.
*/
template <typename Layer>
class ITagComponent : public BaseComponent, public Layer
{
public:
    ITagComponent()
    {
        this->onRepaint = [this] { repaint(); };
    }

    Layer& layer() noexcept { return *this; }

    using BaseComponent::getBounds;
    using BaseComponent::setBounds;
    using BaseComponent::setTransform;

    ITag::Size getSize() const override { return { getWidth(), getHeight() }; }
    void setSize (int width, int height) override { BaseComponent::setSize (width, height); }

    void paint (juce::Graphics& g) override { this->paintInRect (g, getLocalBounds()); }
    void repaintRequested (RepaintCallback&) override { this->notify(); }
};

/** A component that paints a shared layer over its whole area. */
class ITagContainer : public BaseComponent
{
public:
    explicit ITagContainer (ITagPtr shownTag = {}) { setITag (std::move (shownTag)); }

    /** The layer repaints the component when it changes, and follows the mouse if it can. */
    void setITag (ITagPtr newTag)
    {
        stopListeningToITag (tag);
        replaceStyle (tag, std::move (newTag));
        listenToITag (tag);
    }

    const ITagPtr& getITag() const noexcept { return tag; }

    void paint (juce::Graphics& g) override
    {
        if (tag != nullptr)
            tag->paintInRect (g, getLocalBounds());
    }

private:
    ITagPtr tag;
};
} // namespace agui
