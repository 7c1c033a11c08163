/*
 * Builds one row of slot controls from two tables of positions and binds them to the slot's
 * parameters. Guts creates the child components once, at fixed places; resized() moves only the
 * header and the mask. The row itself paints just the background, the coloured top line, the
 * brackets and the separators. The mask follows SlotParam::enabled and covers all that lies right
 * of the header.
 */
#include "editor/slots/ListPanelItem.h"

#include "editor/controls/KnobMenu.h"
#include "editor/slots/ListPanelItemHead.h"
#include "editor/slots/MutationChoice.h"
#include "gui/components/Mask.h"
#include "skin/SkinResources.h"
#include "skin/SlotColours.h"

#include <list>

namespace
{
using er3::SlotParam;

// Shared by paint() and resized(), so that the coloured line and the mask begin where the header
// ends. The positions in the tables below count from the row's left edge, not from here.
constexpr int headerWidth = 218;
constexpr juce::uint32 backgroundColour = 0xff171819, captionColour = 0xff979797, separatorColour = 0xff2c2d2d;

/** Where a knob's arc starts. */
enum class Arc
{
    fromStart,
    fromCentre,
    fromEnd
};

// `centreX` is the middle of both the knob and its caption. A plan that names no arc gets
// fromStart.
struct KnobPlan
{
    const char* caption;
    SlotParam type;
    int centreX;
    Arc arc = Arc::fromStart;
};

constexpr KnobPlan knobPlans[] {
    { "Vol", SlotParam::gain, 254 },
    { "Pan", SlotParam::pan, 309, Arc::fromCentre },
    { "Phase", SlotParam::phaseTime, 364 },
    { "Dry", SlotParam::dryMix, 419 },
    { "Mutation", SlotParam::mutations, 475, Arc::fromCentre },
    { "Smooth", SlotParam::smooth, 553 },
    { "MIRT", SlotParam::mirtMix, 605 },
    { "Pos.", SlotParam::position, 677 },
    { "Dis.", SlotParam::distance, 728 },
    { "Low", SlotParam::low, 800, Arc::fromCentre },
    { "Mid", SlotParam::mid, 851, Arc::fromCentre },
    { "High", SlotParam::high, 902, Arc::fromCentre },
    { "HP", SlotParam::highPass, 974 },
    { "LP", SlotParam::lowPass, 1025, Arc::fromEnd },
};

/** A heading over some knobs, with a line to its left and half a bracket on each side. */
struct GroupPlan
{
    // `outerX` is where the upright stands, and `innerX` where the top stroke ends, towards the
    // caption. On the right half `innerX` is therefore the smaller one. The halves of a pixel keep
    // a stroke one pixel wide within one column: 547.5 covers 547 to 548.
    struct HalfBracket
    {
        float outerX, innerX;
    };

    const char* caption;
    int centreX, separatorX;
    HalfBracket left, right;
};

constexpr GroupPlan groupPlans[] {
    { "Miking", 579, 510, { 547.5f, 552.5f }, { 610.5f, 605.5f } },
    { "XY", 702, 640, { 672.5f, 677.5f }, { 731.5f, 726.5f } },
    { "EQ", 851, 763, { 795.5f, 826.5f }, { 906.5f, 875.5f } },
    { "Filters", 999, 937, { 969.5f, 974.5f }, { 1028.5f, 1023.5f } },
};

void paintBracket (juce::Graphics& g, const GroupPlan& group)
{
    constexpr float top = 12.5f, bottom = 25.5f;

    juce::Path bracket;

    // Each half runs up its outer side and then inwards. The space between the two inner ends is
    // left for the caption: for "Miking" it reaches from 552.5 to 605.5.
    for (const auto& half : { group.left, group.right })
    {
        bracket.startNewSubPath (half.outerX, bottom);
        bracket.lineTo (half.outerX, top);
        bracket.lineTo (half.innerX, top);
    }

    g.setColour (juce::Colour (captionColour));
    g.strokePath (bracket, juce::PathStrokeType (1.0f));
}

// Hands the knob one normalised value for each step of the parameter, from index 0 to
// getNumSteps() - 1.
void snapToChoices (KnobWithLabel& knob, const dsp1d::AParam& param)
{
    juce::Array<float> values;

    for (int i = 0; i < param.getNumSteps(); ++i)
        values.add (float (param.getInfo()->indexToNormalised (i)));

    knob.getKnob().setSnapValues (values, param.getIndex(), 1.0f);
}
} // namespace

struct ListPanelItem::Guts final : unst::SettingsBase::Listener
{
    Guts (ListPanelItem& owner, CabSlot shownSlot) : row (owner), slot (shownSlot)
    {
        constexpr int knobCaptionTop = 69;

        row.addAndMakeVisible (header);
        addToTopLine (muteButton, 232, 21);
        addToTopLine (soloButton, 254, 21);
        addToTopLine (invertButton, 351, 25);
        addToTopLine (mutationChoice, 445, 60);

        for (const auto& group : groupPlans)
            addCaption (group.caption, group.centreX, 0);

        // A knob's value, while it shows, covers the buttons and headings above the knob.
        for (const auto& plan : knobPlans)
        {
            addCaption (plan.caption, plan.centreX, knobCaptionTop);
            addKnob (plan);
        }

        // Added after the controls so that it lies above them. It starts hidden, and
        // enableFollower decides when it shows.
        row.addChildComponent (mask);
        slot.processor.getSettings().addListenerForKey (this, cabIrStrokeColourKey (slot.index));
        enableFollower.listenTo (slot.param (SlotParam::enabled));
        // Brings the mask in line with the parameter at once, as the slot may be off already when
        // the row is built.
        enableFollower.refreshAll();
    }

    void addToTopLine (juce::Component& control, int x, int width)
    {
        constexpr int top = 7, height = 16;

        control.setBounds (x, top, width, height);
        row.addAndMakeVisible (control);
    }

    void addCaption (const juce::String& text, int centreX, int top)
    {
        constexpr int width = 100, height = 25;

        auto& caption = captions.emplace_back();
        caption.setText (text);
        caption.setTextColour (juce::Colour (captionColour));
        caption.setJustification (agui::TextJustification::centred);
        // Captions are wider than the distance between knobs: "Pan", centred at 309, spans 259 to
        // 359 and reaches into its neighbours' places. They must let clicks through.
        caption.setInterceptsMouseClicks (false, false);
        caption.setBounds (centreX - width / 2, top, width, height);
        row.addAndMakeVisible (caption);
    }

    void addKnob (const KnobPlan& plan)
    {
        using enum KnobWithLabel::LabelMode;
        constexpr int top = 9, knobSize = 35, valueWidth = 60, valueHeight = 20, valueGap = 5;

        // The drop-down above it shows the mutation knob's value.
        const bool isChoice = plan.type == SlotParam::mutations;
        auto& knob = knobs.emplace_back (isChoice ? none : whileEditing);

        // The mutation knob moves between the parameter's steps and is the one knob without the
        // knob menu.
        if (isChoice)
            snapToChoices (knob, *slot.param (plan.type));
        else
            knobMenu.attachTo (knob);

        // Room for "4.5k" and "Off".
        if (plan.type == SlotParam::highPass || plan.type == SlotParam::lowPass)
            knob.getValueLabel()->setAllowedCharacters ("+-0123456789.,kKofOF");

        knob.layout (knobSize, valueWidth, valueHeight, valueGap, KnobWithLabel::Placement::above,
                     plan.arc == Arc::fromEnd);
        // Centring uses the knob's own width, so layout() has to come first.
        knob.setTopLeftPosition (plan.centreX - knob.getWidth() / 2, top);
        knob.setBipolar (plan.arc == Arc::fromCentre);
        knob.setColour (slot.colour());
        knob.bind (slot.processor, slot.hostIndex (plan.type));
        row.addAndMakeVisible (knob);
    }

    // The slot's stroke colour is the one key listened to, so the argument need not be looked at.
    // The repaint is for the top line, which paint() draws in the same colour.
    void keyChanged (int) override
    {
        for (auto& knob : knobs)
            knob.setColour (slot.colour());

        row.repaint();
    }

    ParamToggle makeToggle (SlotParam type, const agui::ITagPtr& layer, const agui::ITagPtr& ground) const
    {
        return { slot.processor, slot.hostIndex (type), layer, ground };
    }

    ListPanelItem& row;
    const CabSlot slot;
    // `slot` and `skin` stand before the controls because the controls' initialisers read them.
    const SkinResources& skin = SkinResources::instance();

    ListPanelItemHead header { slot.index, slot.processor };
    ParamToggle muteButton = makeToggle (SlotParam::mute, skin.makeMuteText(), skin.makeMuteBackground());
    ParamToggle soloButton = makeToggle (SlotParam::solo, skin.makeSoloText(), skin.makeSoloBackground());
    ParamToggle invertButton =
        makeToggle (SlotParam::phaseInvert, skin.makePhaseInvertIcon(), skin.makeEnableBackground());
    MutationChoice mutationChoice { slot };
    // Lists, because their elements stay where they are when more are added. The row keeps
    // pointers to these components as its children.
    std::list<agui::FreeTypeLabel> captions;
    std::list<KnobWithLabel> knobs;
    KnobMenu knobMenu;
    agui::Mask mask;
    // Declared after the mask that its callback uses, so it is destroyed before it.
    agui::ParamFollower enableFollower { [this] (dsp1d::AParam& enabled) { mask.setVisible (!enabled.isOn()); } };
};

ListPanelItem::ListPanelItem (MvlProcessor& processor, int slot)
    : guts (std::make_unique<Guts> (*this, CabSlot { processor, slot }))
{
    // paint() fills the whole area, so nothing behind the row needs drawing.
    setOpaque (true);
}

// Defined here because the unique_ptr can delete Guts only where the type is complete.
ListPanelItem::~ListPanelItem() = default;

void ListPanelItem::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    g.setColour (guts->slot.colour());
    g.fillRect (headerWidth, 0, getWidth() - headerWidth, 1);

    for (const auto& group : groupPlans)
    {
        paintBracket (g, group);
        g.setColour (juce::Colour (separatorColour));
        g.drawVerticalLine (group.separatorX, 0.0f, float (getHeight()));
    }
}

void ListPanelItem::resized()
{
    auto area = getLocalBounds();
    // removeFromLeft() also shrinks `area`, so the mask gets the rest and the header stays usable
    // while the slot is off. In a row 1071 wide the mask starts at 218 and is 853 wide.
    guts->header.setBounds (area.removeFromLeft (headerWidth));
    guts->mask.setBounds (area);
}
