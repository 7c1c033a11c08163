/*
 * Paints a layer in a fixed order: clipped content, children on top, then border and shadow.
 * Children report their changes to their parent, which listens to them.
 */
#include "gui/style/ITag.h"

namespace agui
{
// A copy has the look, but neither the listeners nor the count of the original.
ITag::ITag (const ITag& other) // NOLINT(bugprone-copy-constructor-init)
    : miniwl::MListener(),
      RepaintCallback::Listener(),
      miniwl::RefObj(),
      RepaintCallback(),
      typeId (other.typeId),
      bounds (other.bounds),
      cornerRadii (other.cornerRadii),
      borderColour (other.borderColour),
      borderWidth (other.borderWidth),
      children (other.children)
{}

void ITag::setTransform (const juce::AffineTransform& newTransform)
{
    if (transform == newTransform)
        return;

    // Notifies with the old transform still in place, then again with the new one, so listeners
    // can repaint both the area left and the area entered.
    notify();
    setAndNotify (transform, newTransform);
}

void ITag::addChild (ITagPtr child)
{
    if (child == nullptr)
        return;

    child->addListener (this);
    children.push_back (std::move (child));
}

void ITag::paint (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (typeId == Type::none)
        return;

    // The clip and transform end with this call, so neither affects the border and shadow.
    paintContentAndChildren (g, area);

    if (borderWidth > 0.0f)
    {
        const juce::Graphics::ScopedSaveState savedState (g);
        paintBorder (g, area);
    }

    if (shadow.size > 0)
        shadow.paint (g, cornerRadii.createPath (area), area);
}

void ITag::paintAt (juce::Graphics& g, juce::Point<int> topLeft)
{
    // Only the size comes from the bounds, with fractions cut off: a width of 10.9 gives 10.
    paintInArea (g, topLeft.x, topLeft.y, int (bounds.getWidth()), int (bounds.getHeight()));
}

void ITag::paintContentAndChildren (juce::Graphics& g, juce::Rectangle<float> area)
{
    const juce::Graphics::ScopedSaveState savedState (g);

    if (!transform.isIdentity())
        g.addTransform (transform);

    g.setOpacity (1.0f);
    cornerRadii.clipGraphics (g, area);
    paintContent (g, area);

    for (const auto& child : children)
        child->paintAtOwnBoundsOr (g, area);
}

void ITag::paintBorder (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (borderColour);
    // A stroke is centred on its path, so the inset keeps it inside the area: at width 2 the path
    // lies 1 pixel in and the border covers 0 to 2.
    g.strokePath (cornerRadii.createPath (area.reduced (borderWidth * 0.5f)),
                  juce::PathStrokeType (borderWidth, juce::PathStrokeType::curved));
}
} // namespace agui
