/*
 * Lays out a row of columns, each of which ties a knob and an editable value to one matcher
 * parameter. Edits go out through PresetFolders, the knob's as a gesture from press to release and
 * a typed value as a single call. Changes come back through the follower, which calls showValue().
 * While a knob is turned, a flag in the view model holds showValue() back, so the gesture handlers
 * must set and clear that flag in pairs.
 */
#include "eqeditor/match/ButtonKnobPanel.h"

#include "eqeditor/match/MatchStyle.h"
#include "gui/labels/FreeTypeLabel.h"
#include "gui/values/ParamFollower.h"
#include "gui/values/RingKnob.h"
#include "skin/SkinResources.h"

namespace eqmatchui
{
namespace
{
// The order here is the order of the columns from left to right. resized() divides by the number
// of gaps, so the table needs at least two entries.
constexpr std::pair<MatcherParam, const char*> knobs[] { { MatcherParam::smooth, "Smooth" },
                                                         { MatcherParam::depth, "Depth" },
                                                         { MatcherParam::range, "Range" } };

constexpr int columnWidth = 68, columnHeight = 108, sideMargin = 10, labelHeight = 17, knobSize = 48;
constexpr int editorFontHeight = 16, menuWidth = 70, editItem = 1;
constexpr juce::uint32 ringArgb = 0xfff46a01;
} // namespace

/** One parameter's value, knob and name. */
class ButtonKnobPanel::Column final : public juce::Component, private unst::SettingsBase::Listener
{
public:
    Column (VMGuts& model, PresetFolders& presetFolders, MatcherParam paramType, const juce::String& name)
        : Component (name), viewModel (model), presets (presetFolders), type (paramType), param (model.param (type))
    {
        setUpLabel (nameLabel, 90);
        nameLabel.setText (name);
        setUpValueLabel();
        setUpKnob();
        bindKnob();
        setUpMenu();
        setSize (columnWidth, columnHeight);

        follower.listenTo (&param);
        showValue();

        // These are the keys that applySettings() reads; a further setting used there must be
        // listed here to take effect while the panel is open. The call below sets the initial
        // state, as the listener reports only changes.
        viewModel.settings().addListenerForKeys (
            this,
            { Settings::fineTuningControlType, Settings::knobClickToDefaultModkey, Settings::knobDoubleClickAction });
        applySettings();
    }

    ~Column() override
    {
        // The knob would report the end of its gesture only when it is half gone.
        knob.onGestureEnd = nullptr;
        // Closes a gesture that is still open when the column goes away, so that the drag flag
        // does not stay set in the view model. The label and knob that it updates still exist at
        // this point.
        endGesture();
    }

private:
    void setUpLabel (agui::FreeTypeLabel& label, int y)
    {
        const juce::Colour background (viewModel.settings().getColour (Settings::backgroundCentreColour));

        label.setBounds (0, y, columnWidth, labelHeight);
        label.setJustification (agui::TextJustification::centred, true);
        label.setBackground (makeRoundedFill (background, 0.0f));
        label.setTextColour (SkinResources::lightTextColour());
        addAndMakeVisible (label);
    }

    void setUpValueLabel()
    {
        setUpLabel (valueLabel, 0);
        valueLabel.setName ("Value");
        valueLabel.setEditable (true);
        valueLabel.setEditorFontHeight (editorFontHeight);
        markAsControlOf (valueLabel, param.getHostIndex());

        const auto info = param.getInfo();
        // Positive values are shown without their sign, here and in the editor: "+3" reads "3".
        valueLabel.valueToText = [info] (double value) { return info->getTextWithUnit (value).removeCharacters ("+"); };
        valueLabel.valueToEditorText = [info] (double value)
        { return info->getDisplayText (value).editText.removeCharacters ("+"); };
        valueLabel.textToValue = [info] (const juce::String& text) { return info->textToValue (text); };

        valueLabel.onUserValue = [this] (double value)
        {
            presets.setParamValue (type, value);
            // Reads the parameter back, so that label and knob show what it now holds rather than
            // what was typed.
            showValue();
        };
    }

    void setUpKnob()
    {
        knob.setTitle (getName());
        // Leaves 10 pixels on either side and spans y = 26 to 74, between the value, which ends at
        // 17, and the name, which starts at 90.
        knob.setBounds ((columnWidth - knobSize) / 2, 26, knobSize, knobSize);
        knob.setPointerStyle (false);
        knob.setPointerGeometry (2.0f, 7.0f);
        knob.setRingWidth (4.0f);
        knob.setOutlineBaseColour (juce::Colours::black);
        knob.setRingThickness (1.0f);
        knob.setRoundHitArea (true, knobSize / 2.0f);
        knob.wheelGestureEndsAfterLastEvent = true; // A long turn of the wheel is one step to undo.
        markAsControlOf (knob, param.getHostIndex());
        addAndMakeVisible (knob);
    }

    void bindKnob()
    {
        knob.requestDefault = [this] { return float (param.getDefaultNormalised()); };
        knob.requestValue = [this] { return float (param.getNormalised()); };

        knob.onGestureBegin = [this]
        {
            presets.beginParamGesture (type);
            // From here until endGesture() the parameter's own changes no longer move the knob
            // under the user's hand.
            viewModel.setKnobDragFlag (type);
        };

        knob.onValueChange = [this] (float normalised)
        {
            // Without an open gesture the new position is dropped, and the label below goes on
            // showing the parameter's unchanged value.
            if (auto* gesture = presets.currentParamGesture (type))
                gesture->setNormalised (normalised);

            // The label has to be set here, since showValue() returns early during the gesture.
            valueLabel.setValue (param.getValue(), false);
        };

        knob.onGestureEnd = [this] { endGesture(); };

        knob.onDoubleClick = [this]
        {
            // The same setting chooses between typing and resetting; the reset is left to the
            // knob, through resetOnDoubleClick in applySettings().
            if (viewModel.settings().getInt (Settings::knobDoubleClickAction) == unst::doubleClickOpensInput)
                valueLabel.showEditor();
        };
    }

    void setUpMenu()
    {
        menu.getModel().itemWidth = menuWidth;
        menu.addItem (editItem, "Edit");
        // The menu has a single item, so its number need not be checked.
        menu.onItemSelected = [this] (int) { valueLabel.showEditor(); };

        knob.mouseDownHook = [this] (const juce::MouseEvent& event)
        {
            if (event.mods.isRightButtonDown() && knob.isEnabled())
                menu.showAt (event.getScreenPosition(), false, false, this);
        };
    }

    void endGesture()
    {
        presets.finishParamGesture (type);
        // The flag must be cleared before showValue(), which would otherwise do nothing and leave
        // the controls at the last position of the drag.
        viewModel.clearKnobDragFlag (type);
        showValue();
    }

    void showValue()
    {
        if (viewModel.knobDragFlag (type))
            return;

        valueLabel.setValue (param.getValue(), false);
        knob.setValue (float (param.getNormalised()));
    }

    void keyChanged (int) override { applySettings(); }

    void applySettings()
    {
        const auto& settings = viewModel.settings();
        knob.fineModifiers = settings.getInt (Settings::fineTuningControlType);
        knob.resetModifiers = settings.getInt (Settings::knobClickToDefaultModkey);
        knob.resetOnDoubleClick = settings.getInt (Settings::knobDoubleClickAction) == unst::doubleClickResets;
    }

    VMGuts& viewModel;
    PresetFolders& presets;
    // Must stay declared before param, whose initialiser reads it.
    const MatcherParam type;
    dsp1d::AParam& param;

    agui::FreeTypeLabel valueLabel, nameLabel;
    agui::RingKnob knob { juce::Colour (ringArgb), agui::RingKnob::Style::ring };
    agui::PopUpMenu menu;
    // Declared last and so destroyed first, before the label and knob that its callback touches.
    agui::ParamFollower follower { [this] (dsp1d::AParam&) { showValue(); } };
};

ButtonKnobPanel::ButtonKnobPanel (VMGuts& viewModel, PresetFolders& presets)
{
    for (const auto& [type, name] : knobs)
        addAndMakeVisible (*columns.emplace_back (std::make_unique<Column> (viewModel, presets, type, name)));
}

ButtonKnobPanel::~ButtonKnobPanel() = default;

void ButtonKnobPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (panelArgb));
}

void ButtonKnobPanel::resized()
{
    // The outer columns keep the side margins and the rest share the space evenly. At a width of
    // 300 the travel is 300 - 20 - 68 = 212, which puts three columns at 10, 116 and 222.
    // Multiplying before dividing keeps rounding errors from adding up.
    const int travel = getWidth() - 2 * sideMargin - columnWidth, numGaps = int (columns.size()) - 1;

    for (int place = 0; const auto& column : columns)
        column->setTopLeftPosition (sideMargin + travel * place++ / numGaps, (getHeight() - columnHeight) / 2);
}
} // namespace eqmatchui
