/*
 * Shows the enabled cabinet slots as the corners of a polygon with a mix point in it, and turns
 * mouse gestures into edits of the two mixer parameters. `updateVertexLabels` copies the model's
 * state into `mixPoint` and `vertices`, and both painting and hit tests read those copies. A drag
 * writes only the parameters, so the point on screen moves when the next update fetches it.
 * `scheduleUpdate` gathers requests into one timer tick. `toPixel` and `toModel` convert between
 * the model's unit square and `padArea`.
 */
#include "editor/mixer/MixerContent.h"

#include "editor/mixer/MixerVertexLabel.h"
#include "skin/SkinResources.h"
#include "skin/SlotColours.h"

namespace
{
constexpr int xIndex = irGroupParamIndex (er3::GroupParam::mixerX),
              yIndex = irGroupParamIndex (er3::GroupParam::mixerY);
constexpr int vertexRadius = 13;

// The radius goes to each side, so 13 gives a square 26 wide. As a hit area it includes the
// corners outside the circle drawn in it.
juce::Rectangle<float> squareAround (juce::Point<float> centre, int radius)
{
    return juce::Rectangle (centre, centre).expanded (float (radius));
}
} // namespace

// Both parameters share one edit, so moving the point along x and y is a single gesture.
MixerContent::MixerContent (MvlProcessor& processorToEdit)
    : processor (processorToEdit), edit (processor.getController(), { xIndex, yIndex })
{
    auto& settings = processor.getSettings();

    for (int slot = 0; slot < numCabSlots; ++slot)
    {
        // A label's index in `labels` is its slot. It stays hidden until an update finds the slot
        // on.
        addChildComponent (*labels.emplace_back (std::make_unique<MixerVertexLabel> (processor, slot)));
        settings.addListenerForKey (this, cabIrStrokeColourKey (slot));
        follower.listenTo (processor.getIrSlotParam (slot, er3::SlotParam::enabled));
    }

    settings.addListenerForKeys (
        this, { MvlSettings::mixerPanelShapeStrokeColour, MvlSettings::mixerPanelDashedlineStrokeColour });
    follower.listenToAll ({ processor.getParam (xIndex), processor.getParam (yIndex) });
}

MixerContent::~MixerContent() = default;

//==============================================================================
// Following the model

void MixerContent::resized()
{
    constexpr float shareOfShorterSide = 0.75f;

    const auto side = shareOfShorterSide * float (std::min (getWidth(), getHeight()));
    // A component of 400 by 300 gets a pad of 225 by 225 at (87.5, 37.5); the rest is room for
    // labels.
    padArea = getLocalBounds().toFloat().withSizeKeepingCentre (side, side);
    updateVertexLabels();
}

void MixerContent::scheduleUpdate()
{
    constexpr int updatesPerSecond = 30;

    // A running timer is left alone. Restarting it at each request would let a steady stream of
    // changes put the update off for as long as it lasts.
    if (!isTimerRunning())
        startTimerHz (updatesPerSecond);
}

void MixerContent::timerCallback()
{
    // Stopped before the update, so that a request made during it starts a new timer. In the other
    // order `scheduleUpdate` would find the timer running, and the request would be lost.
    stopTimer();
    updateVertexLabels();
}

void MixerContent::updateVertexLabels()
{
    auto& mixer = processor.getIrGroup().getSpaceMixer();
    // Must precede all the reads below, which take the mixer's state as of this call.
    mixer.update();
    mixPoint = mixer.getMixPoint();
    // This ends the life of any pointer from `findVertexNear`, which is why the highlight is kept
    // as a slot number.
    vertices.clear();

    for (int slot = 0; slot < numCabSlots; ++slot)
    {
        // Automation may have switched a slot on since the model counted them. Another update then follows.
        const auto index = int (vertices.size());
        // The index counts shown slots only: with slots 0 and 2 on, slot 2 is vertex 1. The test
        // against `numVertices` comes before the vertex is fetched.
        const bool isShown = index < mixer.numVertices() && CabSlot { processor, slot }.isOn (er3::SlotParam::enabled);

        auto& label = *labels[size_t (slot)];
        label.setVisible (isShown);

        if (!isShown)
            continue;

        const auto& source = *mixer.getActiveVertex (index);
        const auto position = mixer.getVertexPosition (index);
        vertices.push_back ({ slot, position, float (source.getGain()) });
        label.showVertex (source.getName(), source.getGain());
        label.placeBeside (toPixel (position).toInt(), MixerVertexLabel::placementFor (index, mixer.numVertices()));
    }

    repaint();
}

//==============================================================================
// Geometry

MixerContent::Pixel MixerContent::toPixel (ModelPoint point) const
{
    // Points outside the unit square are drawn on its edge: an x of 1.2 lands where 1 does.
    return padArea.getRelativePoint (std::clamp (float (point.x), 0.0f, 1.0f),
                                     std::clamp (float (point.y), 0.0f, 1.0f));
}

MixerContent::ModelPoint MixerContent::toModel (Pixel pixel) const
{
    // The pad is square, so its width scales both axes. The result is not clamped and can lie
    // outside 0 to 1.
    return (pixel - padArea.getPosition()).toDouble() / double (padArea.getWidth());
}

MixerContent::ModelPoint MixerContent::getDefaultPoint() const
{
    const auto defaultOf = [this] (int index) { return processor.getParam (index)->getInfo()->getDefaultValue(); };
    return { defaultOf (xIndex), defaultOf (yIndex) };
}

bool MixerContent::hitsMixPoint (juce::Point<int> point, int radius) const
{
    return squareAround (point.toFloat(), radius).contains (toPixel (mixPoint));
}

const MixerContent::Vertex* MixerContent::findVertexNear (juce::Point<int> pointer, int radius) const
{
    // Where hit areas overlap, the lowest slot wins.
    for (const auto& vertex : vertices)
        if (squareAround (pointer.toFloat(), radius).contains (toPixel (vertex.position)))
            return &vertex;

    return nullptr;
}

MixerContent::ModelPoint MixerContent::findDoubleClickTarget (juce::Point<int> pointer) const
{
    // The mix point takes precedence over a vertex beneath it. A click near a vertex yields its
    // exact position, and one elsewhere the clicked point.
    if (hitsMixPoint (pointer))
        return getDefaultPoint();

    const auto* vertex = findVertexNear (pointer, grabRadius);
    return vertex != nullptr ? vertex->position : toModel (pointer.toFloat());
}

//==============================================================================
// The mouse

void MixerContent::mouseMove (const juce::MouseEvent& event)
{
    using Cursor = juce::MouseCursor;

    setMouseCursor (hitsMixPoint (event.getPosition()) ? Cursor::PointingHandCursor : Cursor::NormalCursor);
    highlight (findVertexNear (event.getPosition(), vertexRadius));
}

void MixerContent::mouseExit (const juce::MouseEvent&)
{
    highlight (nullptr);
}

void MixerContent::highlight (const Vertex* vertex)
{
    agui::setAndRepaint (*this, highlightedSlot, vertex != nullptr ? std::optional (vertex->slot) : std::nullopt);
}

void MixerContent::mouseDown (const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown())
        return;

    if (event.mods.isCommandDown())
    {
        // The gesture is over before the mouse moves, so dragging on after a command click changes
        // nothing.
        edit.begin();
        moveInGesture (getDefaultPoint());
        edit.end();
    }
    else if (hitsMixPoint (event.getPosition()))
    {
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        // Keeps the point from jumping to the pointer: grabbed at (100, 100) while at (104, 98),
        // the offset is (4, -2), and a drag to (150, 100) puts it at (154, 98).
        dragOffset = toPixel (mixPoint) - event.position;
        edit.begin();
    }
}

void MixerContent::mouseDrag (const juce::MouseEvent& event)
{
    moveInGesture (toModel (event.position + dragOffset));
}

// Does nothing without an open scope of this control, as after a press beside the mix point or
// once another control has taken over.
void MixerContent::moveInGesture (ModelPoint point)
{
    // The parameters reach beyond the square, and the model finds the nearest point of the polygon.
    if (auto* scope = edit.getScope())
    {
        scope->setValue (xIndex, point.x);
        scope->setValue (yIndex, point.y);
    }
}

void MixerContent::mouseUp (const juce::MouseEvent& event)
{
    // Harmless after a press that opened no gesture, since `end` checks for the scope first.
    edit.end();
    // Replaces the dragging cursor and refreshes the highlight for where the pointer now is.
    mouseMove (event);
}

void MixerContent::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (!event.mods.isLeftButtonDown())
        return;

    // JUCE reports the double click after the second `mouseUp`, so no gesture of `edit` is open
    // here.
    const auto target = findDoubleClickTarget (event.getPosition());
    processor.getController().setParamFloat (xIndex, target.x);
    processor.getController().setParamFloat (yIndex, target.y);
}

//==============================================================================
// Painting

juce::Colour MixerContent::getColourSetting (int key) const
{
    return juce::Colour (processor.getSettings().getColour (key));
}

juce::Colour MixerContent::getMixColour() const
{
    float hue = 0.0f, saturation = 0.0f, brightness = 0.0f;

    for (const auto& vertex : vertices)
    {
        const auto colour = cabIrStrokeColour (processor.getSettings(), vertex.slot);
        // The gains are used as weights without dividing by their sum, so this counts on them
        // adding up to 1. Gains of 0.25 and 0.75 with hues 0.2 and 0.6 give 0.05 + 0.45 = 0.5.
        hue += vertex.weight * colour.getHue();
        saturation += vertex.weight * colour.getSaturation();
        brightness += vertex.weight * colour.getBrightness();
    }

    return juce::Colour::fromHSV (hue, saturation, brightness, 1.0f);
}

void MixerContent::paint (juce::Graphics& g)
{
    SkinResources::instance().mixerBackground->paintInRect (g, getLocalBounds());

    // `paintOutline` takes the first vertex unchecked and relies on this return.
    if (vertices.empty())
        return;

    paintOutline (g);

    for (const auto& vertex : vertices)
        paintVertex (g, vertex);

    paintMixPoint (g);
}

void MixerContent::paintOutline (juce::Graphics& g) const
{
    juce::Path outline;
    outline.startNewSubPath (toPixel (vertices.front().position));

    // With one vertex the rest is empty and no line is added; with two, closing the path retraces
    // the single edge.
    for (const auto& vertex : std::span (vertices).subspan (1))
        outline.lineTo (toPixel (vertex.position));

    outline.closeSubPath();
    g.setColour (getColourSetting (MvlSettings::mixerPanelShapeStrokeColour));
    g.strokePath (outline, juce::PathStrokeType (2.0f));
}

void MixerContent::paintVertex (juce::Graphics& g, const Vertex& vertex) const
{
    static constexpr float dashPattern[] { 5.0f, 5.0f };
    constexpr float glowReach = 0.8f * vertexRadius;

    const auto centre = toPixel (vertex.position);
    g.setColour (getColourSetting (MvlSettings::mixerPanelDashedlineStrokeColour));
    g.drawDashedLine ({ centre, toPixel (mixPoint) }, dashPattern, int (std::size (dashPattern)));

    const auto shapeColour = getColourSetting (MvlSettings::mixerPanelShapeStrokeColour);
    const auto ringColour = vertex.slot == highlightedSlot ? shapeColour.brighter (0.7f) : shapeColour.withAlpha (0.7f);
    const auto ring = squareAround (centre, vertexRadius);

    g.setColour (ringColour);
    g.drawEllipse (ring, 1.0f);
    // The radial gradient ends at the distance between its two points, about 1.41 * 10.4 = 14.7
    // pixels. That is just past the ring's 13, so a faint tint remains at the rim.
    g.setGradientFill (juce::ColourGradient (ringColour.withAlpha (0.55f), centre, juce::Colours::transparentBlack,
                                             centre.translated (glowReach, glowReach), true));
    g.fillEllipse (ring);
}

void MixerContent::paintMixPoint (juce::Graphics& g) const
{
    constexpr int dotRadius = 10, haloRadius = 19;

    const auto colour = getMixColour();
    const auto centre = toPixel (mixPoint);

    g.setColour (colour.withAlpha (0.1f));
    // The faint halo is filled first so that the solid dot lies on top of it.
    g.fillEllipse (squareAround (centre, haloRadius));
    g.setColour (colour);
    g.fillEllipse (squareAround (centre, dotRadius));
    g.drawEllipse (squareAround (centre, haloRadius), 1.0f);
}
