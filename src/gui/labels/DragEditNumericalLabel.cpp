/*
 * Shows a draggable number as up to four texts over a bar, and lets it be typed in. A changed
 * value is converted for display and split into the first three texts, while the bar uses the raw
 * proportion. A double click opens the inline editor, whose end comes back through hideEditor; a
 * committed text is converted, clamped and sent as a gesture. While the editor is open, the bar
 * and the first three texts are not painted.
 */
#include "gui/labels/DragEditNumericalLabel.h"

#include <cmath>

namespace agui
{
namespace
{
constexpr float changePerScreen = 12.0f, changePerWheelUnit = 0.3f;
}

void DragEditNumericalLabel::TextPart::draw (juce::Graphics& g)
{
    if (style.area.isEmpty())
        return;

    if (!style.font.empty())
        image.setFont (style.font, style.fontSize, style.yOffset);

    image.setColour (style.colour);
    image.setLoadFlags (style.loadFlags);
    image.setHinting (style.hinting);
    image.setJustification (style.justification);
    image.drawInRect (g, style.area);
}

void DragEditNumericalLabel::drawBar (juce::Graphics& g, float proportion) const
{
    if (barArea.isEmpty())
        return;

    // The range sorts its ends, so a bipolar bar can grow either way from the middle. At 0.3 it
    // covers 0.3 to 0.5; a vertical bar then starts at 1 - 0.5 = 0.5 from the top, as y grows
    // downwards, and is 0.2 high.
    const auto filled = juce::Range<float>::between (barBipolar ? 0.5f : 0.0f, proportion);
    const auto part = barVertical ? juce::Rectangle (0.0f, 1.0f - filled.getEnd(), 1.0f, filled.getLength())
                                  : juce::Rectangle (filled.getStart(), 0.0f, filled.getLength(), 1.0f);

    g.setColour (barBackgroundColour);
    g.fillRect (barArea);
    g.setColour (barFillColour);
    g.fillRect (barArea.toFloat().getProportion (part));
}

DragEditNumericalLabel::DragEditNumericalLabel()
    : GUIMouseDrag (false, changePerScreen, changePerWheelUnit, false, true)
{
    hideCursorWhileDragging = restorePointerOnRelease = false;
}

void DragEditNumericalLabel::setEditable (bool canEdit, juce::Rectangle<int> editorArea)
{
    editable = canEdit;
    editor.setBounds (editorArea);
}

void DragEditNumericalLabel::setMainTextStyle (const TextPartStyle& style)
{
    textParts.front().style = style;
    repaint();
}

void DragEditNumericalLabel::setStyle (juce::Rectangle<int> area, bool vertical, juce::Colour backgroundColour,
                                       juce::Colour fillColour, bool bipolar)
{
    barArea = area;
    barVertical = vertical;
    barBipolar = bipolar;
    barBackgroundColour = backgroundColour;
    barFillColour = fillColour;
    repaint();
}

void DragEditNumericalLabel::valueChanged (float newValue)
{
    // This also runs when the parent hierarchy changes, so conversions replaced before the label
    // is added still reach the texts.
    const auto format = valueToFormat (toDisplayValue (newValue));
    textParts[0].image.setText (format.first);
    textParts[1].image.setText (format.second);
    textParts[2].image.setText (format.third);
    repaint();
}

void DragEditNumericalLabel::onMouseDoubleClick (const juce::MouseEvent& event)
{
    // The base handler may destroy the label, so it has to run before the members are read.
    if (!runWhileAlive (*this, [&] { GUIMouseDrag::onMouseDoubleClick (event); }) || !editable || !isEnabled())
        return;

    // Creating the field first lets the indents be set before the text arrives; open then reuses
    // the same field.
    editor.create().setIndents (0, 0);
    editor.open (valueToEditorText (toDisplayValue (getValue())));
}

void DragEditNumericalLabel::onMouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (!isEditing())
        GUIMouseDrag::onMouseWheelMove (event, wheel);
}

void DragEditNumericalLabel::hideEditor (bool commit)
{
    // The text must be read before closing, which destroys the field. An empty one commits
    // nothing.
    const auto typed = editor.getText();
    editor.close();

    if (commit && typed.isNotEmpty())
        commitValue (clampProportion (float (textToValue (typed))));
}

void DragEditNumericalLabel::commitValue (float typedValue)
{
    // NaN leaves the value alone and starts no gesture.
    if (std::isnan (typedValue))
        return;

    // As in a drag, the gesture begins while the label still has its old value.
    sendAsGesture (*this, typedValue, [&] { setValue (typedValue); });
}

void DragEditNumericalLabel::paint (juce::Graphics& g)
{
    if (background != nullptr)
        background->paintInRect (g, getLocalBounds());

    if (!isEditing())
        drawBar (g, getValue());

    for (auto& part : textParts)
        if (!isEditing() || &part == &textParts.back())
            part.draw (g);
}
} // namespace agui
