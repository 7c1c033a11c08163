#pragma once

#include "core/memory/RefObj.h"
#include "gui/style/CornerRadii.h"
#include "gui/style/RepaintCallback.h"
#include "gui/style/Shadow.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace agui
{
class ITag;
using ITagPtr = miniwl::RefPtr<ITag>;

/** A style layer: a small, shared, observable drawing. Widgets do not paint their own look, they show layers.

    A layer paints its content and then its children, both under its transform and clipped to its rounded outline,
    then its border and its shadow. Setters notify only on a real change. Message thread only.
*/
class ITag : public miniwl::RefObj, public RepaintCallback, public virtual RepaintCallback::Listener
{
public:
    enum class Type
    {
        none = 0, ///< paints nothing, not even its children
        image = 1,
        svg = 2,
        colour = 3,
        text = 4,
        frames = 5,
        mouseState = 6,
        switchState = 7,
        arrow = 8
    };

    struct Size
    {
        int width = 0, height = 0;
        bool operator== (const Size&) const = default;
    };

    explicit ITag (Type type) : typeId (type) {}

    /** The copy shares the children without listening to them, and has no shadow, transform or listeners. */
    ITag (const ITag& other);
    ITag& operator= (const ITag&) = delete;

    Type getTypeId() const noexcept { return typeId; }

    juce::Rectangle<float> getBounds() const noexcept { return bounds; }
    void setBounds (juce::Rectangle<float> newBounds) { setAndNotify (bounds, newBounds); }
    void setBounds (juce::Rectangle<int> newBounds) { setBounds (newBounds.toFloat()); }
    void setX (float x) { setBounds (bounds.withX (x)); }
    void setY (float y) { setBounds (bounds.withY (y)); }
    void setX (int x) { setX (float (x)); }
    void setY (int y) { setY (float (y)); }

    /** A layer without a size of its own fills whatever it is painted into. */
    bool hasNoOwnSize() const noexcept { return bounds.isEmpty(); }

    /** The size at which the content looks right: for an image, the image's. */
    virtual Size getNaturalSize() const { return getSize(); }
    virtual Size getSize() const { return { int (bounds.getWidth()), int (bounds.getHeight()) }; }
    virtual void setSize (int width, int height) { setBounds (bounds.withSize (float (width), float (height))); }

    void setCornerRadii (CornerRadii newRadii) { setAndNotify (cornerRadii, newRadii); }
    void setBorderColour (juce::Colour colour) { setAndNotify (borderColour, colour); }
    void setBorderColourArgb (juce::uint32 argb) { setBorderColour (juce::Colour (argb)); }
    void setBorderWidth (float width) { setAndNotify (borderWidth, width); }
    void setShadow (const Shadow& newShadow) { setAndNotify (shadow, newShadow); }

    /** Notifies both before and after a change. */
    void setTransform (const juce::AffineTransform& newTransform);

    /** Changes of the child reach this layer's listeners. A child's own bounds are not relative to its parent. */
    void addChild (ITagPtr child);

    void paint (juce::Graphics& g, juce::Rectangle<float> area);
    void paintInRectF (juce::Graphics& g, juce::Rectangle<float> area) { paint (g, area); }
    void paintInRect (juce::Graphics& g, juce::Rectangle<int> area) { paint (g, area.toFloat()); }
    void paintInArea (juce::Graphics& g, int x, int y, int width, int height)
    {
        paintInRect (g, { x, y, width, height });
    }
    void paintAt (juce::Graphics& g, juce::Point<int> topLeft);
    void paintAtOwnBounds (juce::Graphics& g) { paint (g, bounds); }

    /** Paints at the layer's own bounds, or into `fallback` if it has no size of its own. */
    void paintAtOwnBoundsOr (juce::Graphics& g, juce::Rectangle<float> fallback)
    {
        paint (g, hasNoOwnSize() ? fallback : bounds);
    }

    void repaintRequested (RepaintCallback&) override { notify(); }

protected:
    virtual void paintContent (juce::Graphics&, juce::Rectangle<float>) {}

    /** Strokes the rounded outline just inside the area. */
    virtual void paintBorder (juce::Graphics& g, juce::Rectangle<float> area);

    const CornerRadii& getCornerRadii() const noexcept { return cornerRadii; }
    juce::Colour getBorderColour() const noexcept { return borderColour; }
    float getBorderWidth() const noexcept { return borderWidth; }

private:
    void paintContentAndChildren (juce::Graphics& g, juce::Rectangle<float> area);

    Type typeId;
    juce::Rectangle<float> bounds;
    CornerRadii cornerRadii;
    Shadow shadow;
    juce::Colour borderColour;
    float borderWidth = 0.0f;
    juce::AffineTransform transform;
    std::vector<ITagPtr> children;
};

/** True if there is a layer and it paints anything. */
inline bool isValidITag (const ITagPtr& tag) noexcept
{
    return tag != nullptr && tag->getTypeId() != ITag::Type::none;
}
} // namespace agui
