/*
 * Joins a ring knob and an optional value label to one parameter. A turn opens an edit in
 * ParamEdit, sends its values through the edit's scope and closes it at the end; while it lasts,
 * the view model marks the parameter as being edited, and changes reported by the follower leave
 * the knob alone. Typing into the label makes an edit of its own. The constructor builds the
 * parts, and bind() then connects them, once; until then the knob and the label have no parameter
 * behind them.
 */
#include "editor/controls/KnobWithLabel.h"

#include "editor/controls/ParamEdit.h"
#include "gui/layers/ColorITag.h"
#include "gui/values/ParamFollower.h"
#include "gui/values/RingKnob.h"
#include "processor/MvlProcessor.h"
#include "skin/SkinResources.h"

namespace
{
constexpr juce::uint32 defaultArcColour = 0xfff46a01, emptyTrackColour = 0xff181818, labelBoxColour = 0xff191b1f;

// Three of the four states share the colour, and only the last, for a disabled control, is darker.
agui::ColorPtr darkenedWhenDisabled (juce::Colour colour)
{
    constexpr float darkening = 0.5f;
    return miniwl::makeRef<agui::MouseStateColor> (colour, colour, colour, colour.darker (darkening));
}

/** The skin's ring knob. The right button belongs to the context menu, and so neither turns nor resets it. */
class SkinnedKnob final : public agui::RingKnob
{
public:
    SkinnedKnob() : RingKnob (defaultArcColour, Style::ring, false, false, true)
    {
        setBackgroundTag (SkinResources::instance().makeKnobBackground());
        setPointerStyle (false);
        setPointerGeometry (1.0f, 7.0f);
        setPointerColour (darkenedWhenDisabled (juce::Colours::white));
        setRingWidth (4.0f);
        setTrackColour (darkenedWhenDisabled (juce::Colour (emptyTrackColour)));
        setRingThickness (1.0f);
        setOutlineColour (darkenedWhenDisabled (juce::Colours::black));
        setWheelGestureEndDelay (true);
    }

private:
    void onMouseDown (const juce::MouseEvent& event) override
    {
        // The button is judged once, at the press, and the drag and the release go by that, so
        // that RingKnob gets all of a gesture or none of it.
        pressIsForMenu = event.mods.isRightButtonDown();

        if (!pressIsForMenu)
            RingKnob::onMouseDown (event);
    }

    void onMouseDrag (const juce::MouseEvent& event) override
    {
        if (!pressIsForMenu)
            RingKnob::onMouseDrag (event);
    }

    void onMouseUp (const juce::MouseEvent& event) override
    {
        if (!pressIsForMenu)
            RingKnob::onMouseUp (event);
    }

    void onMouseDoubleClick (const juce::MouseEvent& event) override
    {
        if (!pressIsForMenu)
            RingKnob::onMouseDoubleClick (event);
    }

    bool pressIsForMenu = false;
};

std::unique_ptr<agui::FreeTypeLabel> makeValueLabel()
{
    constexpr int fontSize = 12, editorFontHeight = 16, boxRadius = 2;

    const auto box = miniwl::makeRef<agui::ColorITag> (labelBoxColour);
    box->setCornerRadii (boxRadius);

    auto label = std::make_unique<agui::FreeTypeLabel>();
    label->setBackground (box);
    label->setEditable (true);
    label->setEditorFontHeight (editorFontHeight);
    label->setFontSize (fontSize);
    label->setTextColour (SkinResources::lightTextColour());
    return label;
}
} // namespace

struct KnobWithLabel::Guts
{
    explicit Guts (LabelMode mode) : labelMode (mode), valueLabel (mode != LabelMode::none ? makeValueLabel() : nullptr)
    {}

    void updateLabelVisibility (bool isTurning) const
    {
        // Where the mode is not `always`, the label shows during a turn and for as long as its
        // editor is open, so that the end of a turn does not hide a text that is being typed.
        if (valueLabel != nullptr)
            valueLabel->setVisible (labelMode == LabelMode::always || isTurning || valueLabel->isEditing());
    }

    const LabelMode labelMode;
    const std::unique_ptr<agui::FreeTypeLabel> valueLabel;
    SkinnedKnob knob;
};

/** Joins the knob and the label to the parameter and to the user's settings. */
class KnobWithLabel::Binding final : private unst::SettingsBase::Listener
{
public:
    Binding (KnobWithLabel& control, MvlProcessor& processor, int index)
        : owner (control),
          viewModel (processor.getViewModel()),
          hostIndex (index),
          param (processor.getParam (index)),
          edit (processor.getController(), { index })
    {
        connectKnob();

        if (label != nullptr)
            connectLabel();

        applySettings();
        viewModel.getSettings().addListenerForKeys (this, { MvlSettings::fineTuningControlType,
                                                            MvlSettings::knobClickToDefaultModkey,
                                                            MvlSettings::knobDoubleClickAction });
        follower.listenTo (param);
        showParam();
    }

    ~Binding() override
    {
        // The knob outlives this, and would report the end of a gesture that is still open.
        knob.onGestureEnd = nullptr;
        viewModel.clearParamEditing (hostIndex);
    }

    void showParam()
    {
        // During a turn the knob leads and the parameter follows, so a refresh would pull the knob
        // from under the hand. A disabled knob keeps its last picture and text; setKnobDisabled()
        // calls this again, to catch up once the knob is enabled.
        if (!viewModel.isParamEditing (hostIndex) && knob.isEnabled())
        {
            knob.refreshFromRequest();
            showValueText();
        }
    }

private:
    void connectKnob()
    {
        knob.setTitle (param->getName());
        knob.getProperties().set (MvlProcessor::UI::paramIndexProperty, hostIndex);
        // The knob deals in normalised values and the label in real ones, so turnTo() calls
        // setNormalised() where the label's onValueChange calls setValue().
        knob.requestDefault = [this] { return float (param->getInfo()->getDefaultNormalised()); };
        knob.requestValue = [this] { return float (param->getNormalised()); };
        knob.onGestureBegin = [this] { beginTurn(); };
        knob.onValueChange = [this] (float normalised) { turnTo (normalised); };
        knob.onGestureEnd = [this] { endTurn(); };

        knob.onDoubleClick = [this]
        {
            if (getSetting (MvlSettings::knobDoubleClickAction) == unst::doubleClickOpensInput)
                owner.showValueEditor();
        };
    }

    void connectLabel()
    {
        label->getProperties().set (MvlProcessor::UI::paramIndexProperty, hostIndex);
        label->textToValue = [this] (const juce::String& text) { return param->getInfo()->textToValue (text); };
        label->valueToText = [this] (double real) { return param->getInfo()->getTextWithUnit (real); };
        label->valueToEditorText = [this] (double real) { return param->getInfo()->getDisplayText (real).editText; };

        label->onValueChange = [this] (double real)
        {
            // A typed value has no gesture around it, so it opens and closes an edit of its own.
            edit.begin().setValue (hostIndex, real);
            edit.end();

            // What was typed may lie outside the range.
            showValueText();
        };
    }

    void beginTurn()
    {
        edit.begin();
        viewModel.setParamEditing (hostIndex);
        owner.guts->updateLabelVisibility (true);
    }

    void turnTo (float normalised)
    {
        // Without an open scope there is no edit to carry the value, and it is dropped.
        if (auto* scope = edit.getScope())
        {
            scope->setNormalised (hostIndex, normalised);
            showValueText();
        }
    }

    void endTurn()
    {
        edit.end();
        // The mark has to go before showParam(), which does nothing while it is set. The knob then
        // takes the value that the parameter really holds.
        viewModel.clearParamEditing (hostIndex);
        showParam();
        owner.guts->updateLabelVisibility (false);
    }

    void showValueText()
    {
        if (label != nullptr)
            label->setValue (param->getValue(), false);
    }

    void keyChanged (int) override { applySettings(); }

    void applySettings()
    {
        knob.fineModifiers = getSetting (MvlSettings::fineTuningControlType);
        knob.resetModifiers = getSetting (MvlSettings::knobClickToDefaultModkey);
        // The same setting decides in onDoubleClick whether the editor opens, so a double click
        // does one or the other.
        knob.resetOnDoubleClick = getSetting (MvlSettings::knobDoubleClickAction) == unst::doubleClickResets;
    }

    int getSetting (int key) const { return viewModel.getSettings().getInt (key); }

    // The knob and the label below are fetched through the owner, which therefore has to be
    // declared first.
    KnobWithLabel& owner;
    agui::GUIMouseDrag<float>& knob = owner.getKnob();
    agui::FreeTypeLabel* const label = owner.getValueLabel();
    MvlViewModel& viewModel;
    const int hostIndex;
    const dsp1d::AParam::Ptr param;
    ParamEdit edit;
    // Declared last and so destroyed first: its callback uses the members above.
    agui::ParamFollower follower { [this] (dsp1d::AParam&) { showParam(); } };
};

KnobWithLabel::KnobWithLabel (LabelMode labelMode) : guts (std::make_unique<Guts> (labelMode))
{
    // Clicks on the gaps around the parts pass through to what lies behind; the knob and the label
    // still get theirs.
    setInterceptsMouseClicks (false, true);
    setColour (juce::Colour (defaultArcColour));
    addAndMakeVisible (guts->knob);

    guts->knob.mouseDownHook = [this] (const juce::MouseEvent& event)
    {
        if (event.mods.isRightButtonDown() && guts->knob.isEnabled())
            agui::callIfSet (onPopupRequest, *this, event.getScreenX(), event.getScreenY());
    };

    if (auto* label = getValueLabel())
    {
        label->onEditorHidden = [this] { guts->updateLabelVisibility (false); };
        addChildComponent (label);
        guts->updateLabelVisibility (false);
    }
}

KnobWithLabel::~KnobWithLabel() = default;

void KnobWithLabel::bind (MvlProcessor& processor, int hostIndex)
{
    // A second Binding would be constructed before the first is destroyed, whose destructor would
    // then clear the onGestureEnd that the second had just set.
    jassert (binding == nullptr);
    binding = std::make_unique<Binding> (*this, processor, hostIndex);
}

void KnobWithLabel::layout (int knobSize, int labelWidth, int labelHeight, int gap, Placement placement,
                            bool fillFromEnd)
{
    using agui::TextJustification;
    constexpr float endAngle = juce::degreesToRadians (140.0f);

    const bool sideBySide = placement == Placement::left || placement == Placement::right;
    const bool labelFirst = placement == Placement::left || placement == Placement::above;

    // A knob of 40 with a label of 50 by 16 and a gap of 4 makes 94 by 40 side by side, and 50 by
    // 60 stacked.
    setSize (sideBySide ? knobSize + gap + labelWidth : std::max (knobSize, labelWidth),
             sideBySide ? std::max (knobSize, labelHeight) : knobSize + gap + labelHeight);

    const auto place = [&] (juce::Component& part, int width, int height, bool comesFirst)
    {
        // The sizes come from setSize() above. The part that comes first sits at 0 and the other
        // at the spare length, which leaves the gap between them: 94 - 50 = 44, the knob's 40 and
        // the gap's 4. In the other direction each part is centred.
        const auto spareWidth = getWidth() - width, spareHeight = getHeight() - height;

        if (sideBySide)
            part.setBounds (comesFirst ? 0 : spareWidth, spareHeight / 2, width, height);
        else
            part.setBounds (spareWidth / 2, comesFirst ? 0 : spareHeight, width, height);
    };

    place (guts->knob, knobSize, knobSize, !labelFirst);
    guts->knob.setRoundHitArea (true, float (knobSize) / 2.0f);

    if (auto* label = getValueLabel())
    {
        const auto towardsKnob = labelFirst ? TextJustification::right : TextJustification::left;
        place (*label, labelWidth, labelHeight, labelFirst);
        label->setJustification (sideBySide ? towardsKnob : TextJustification::centred, true);
    }

    // Nothing here undoes this: a later layout without `fillFromEnd` leaves the angles swapped and
    // the knob reversed.
    if (fillFromEnd)
    {
        guts->knob.setAngleRange (endAngle, -endAngle);
        guts->knob.setReversed (true);
    }
}

void KnobWithLabel::setColour (juce::Colour colour)
{
    guts->knob.setRingColour (darkenedWhenDisabled (colour));
}

void KnobWithLabel::setBipolar (bool isBipolar)
{
    agui::setAndRepaint (guts->knob, guts->knob.bipolar, isBipolar);
}

void KnobWithLabel::setKnobDisabled (bool disabled)
{
    guts->knob.setEnabled (!disabled);

    if (binding != nullptr)
        binding->showParam();
}

void KnobWithLabel::showValueEditor()
{
    if (auto* label = getValueLabel())
    {
        // A label that shows only during turns may be hidden by now, and is made visible for its
        // editor; onEditorHidden hides it again afterwards.
        label->setVisible (true);
        label->showEditor();
    }
}

agui::GUIMouseDrag<float>& KnobWithLabel::getKnob() noexcept
{
    return guts->knob;
}

agui::FreeTypeLabel* KnobWithLabel::getValueLabel() noexcept
{
    return guts->valueLabel.get();
}
