#pragma once

#include "gui/labels/FreeTypeLabel.h"
#include "gui/values/GUIMouseDrag.h"

#include <functional>
#include <memory>

class MvlProcessor;

/** The editor's rotary control: a ring knob on one host parameter, with a label in which the value can be typed.

    Each drag, wheel burst, reset or typed value is one host gesture and one undo step. The knob follows changes made
    elsewhere unless it is being turned or is disabled, and obeys the user's knob settings. Message thread only.
*/
class KnobWithLabel : public juce::Component
{
public:
    enum class LabelMode
    {
        none,
        whileEditing, ///< shown during a gesture, and while its text editor is open
        always
    };

    /** Where the label lies, seen from the knob. */
    enum class Placement
    {
        left,
        right,
        above,
        below
    };

    explicit KnobWithLabel (LabelMode labelMode);

    /** Ends a gesture that is under way. */
    ~KnobWithLabel() override;

    /** Call it once, with the index of a parameter that exists. */
    void bind (MvlProcessor& processor, int hostIndex);

    /** Places the knob and the label, and sizes the component to hold both.
        With `fillFromEnd` the arc marks the range above the value, as suits a low-pass filter. */
    void layout (int knobSize, int labelWidth, int labelHeight, int gap, Placement placement, bool fillFromEnd);

    /** The colour of the value's arc. */
    void setColour (juce::Colour colour);

    /** Whether the arc starts at the top. */
    void setBipolar (bool isBipolar);

    /** A disabled knob shows whatever its owner gives `getKnob`. Enabling it shows the parameter again. */
    void setKnobDisabled (bool disabled);

    /** Shows the label with its text editor open, if there is a label. */
    void showValueEditor();

    /** Its value is the parameter's normalised one. */
    agui::GUIMouseDrag<float>& getKnob() noexcept;

    /** Its value is the parameter's real one. Null in the mode `none`. */
    agui::FreeTypeLabel* getValueLabel() noexcept;

    /** Called for a right click on the enabled knob, with the click's position on the screen. See `KnobMenu`. */
    std::function<void (KnobWithLabel&, int screenX, int screenY)> onPopupRequest;

private:
    struct Guts;
    class Binding;

    const std::unique_ptr<Guts> guts;
    std::unique_ptr<Binding> binding;
};
