/*
 * Fills one fixed-size component with sample widgets, row by row, and adds a menu and a dialog
 * that open on demand. The constructor runs the add functions in turn, and startRow takes each new
 * row off the top of freeSpace, so the order of the calls is the order on the screen. Within a
 * row, add cuts one widget after the other from the left of what remains. All the widgets stay
 * owned by the gallery, next to the meter source, presets and button group that some of them work
 * with.
 */
#include "gallery/Gallery.h"

#include "gui/buttons/TextSwitchButton.h"
#include "gui/colours/ColorGradientEditor.h"
#include "gui/components/Mask.h"
#include "gui/labels/DragEditNumericalLabel.h"
#include "gui/labels/FreeTypeLabel.h"
#include "gui/layers/ArrowITag.h"
#include "gui/layers/FramesITag.h"
#include "gui/layers/ResetStyleITag.h"
#include "gui/layers/TextITag.h"
#include "gui/meters/LevelMeter.h"
#include "gui/presets/PresetWidget.h"
#include "gui/text/Fonts.h"
#include "gui/values/RingKnob.h"
#include "support/Screenshots.h"

using namespace agui;
using miniwl::makeRef;

namespace
{
// The gap serves as outer margin, as space between rows and as space between widgets.
constexpr int gap = 10, titleWidth = 70;
// Shared by fillMenu, which gives the id to an item, and showMenu, which looks the item up by it.
constexpr int subMenuId = 4;
const juce::Colour ink (0xffe1e1e2), dimInk (0xff737373), accent (0xff62b9ff), control (0xff2a2e33), well (0xff101214);

// The frames lie one below the other, so a size of 44 gives a strip 44 wide and 484 high. The same
// drawing is rendered twice, the second time with a factor of 2.
ITagPtr makeFilmStrip (int size)
{
    // Being constexpr, it can be read in the lambda without a capture.
    constexpr int numFrames = 11;

    const auto paintFrames = [size] (juce::Graphics& g)
    {
        g.setColour (ink);

        // Frame i starts at y = i * size and holds a centred disc 4 + 2i wide: 4 in the first
        // frame, 24 in the last.
        for (int i = 0; i < numFrames; ++i)
            g.fillEllipse (juce::Rectangle (0, i * size, size, size)
                               .toFloat()
                               .withSizeKeepingCentre (4.0f + 2.0f * float (i), 4.0f + 2.0f * float (i)));
    };

    return makeRef<FramesITag> (test::render (size, size * numFrames, paintFrames), numFrames,
                                test::render (size, size * numFrames, paintFrames, 2.0f));
}
} // namespace

Gallery::Gallery()
{
    // The size must be set before freeSpace is read from the bounds, or every row would come out
    // empty.
    setSize (760, 480);
    // Leaves 740 by 460. The eleven rows take 354 of the height and the ten gaps between them 100,
    // so 6 remain: a further row needs a larger size above.
    freeSpace = getLocalBounds().reduced (gap);

    addLayers();
    addButtons();
    addSwitches();
    addKnobs();
    addLabels();
    addFonts();
    addMeters();
    addPickers();
    addColours();
    fillMenu();
}

// Creates the widget, hands it to the widgets vector, places it and shows it. The returned
// reference stays good while later widgets are added, since the vector holds pointers and the
// widgets themselves don't move. The bounds are set after construction, so callers can rely on
// them but the widget's constructor can't.
template <typename Widget, typename... Arguments>
Widget& Gallery::add (int width, Arguments&&... arguments)
{
    auto& widget = static_cast<Widget&> (
        *widgets.emplace_back (std::make_unique<Widget> (std::forward<Arguments> (arguments)...)));
    // When the row has less than this width left, the widget gets just the remainder, down to
    // nothing.
    widget.setBounds (row.removeFromLeft (width));
    row.removeFromLeft (gap);
    addAndMakeVisible (widget);
    return widget;
}

// Whatever was left of the row before is given up. The first row runs from y = 10 to 34 and the
// next starts at 44. The title takes 70 and a gap, so the widgets of each row start at x = 90.
void Gallery::startRow (const juce::String& title, int height)
{
    row = freeSpace.removeFromTop (height);
    freeSpace.removeFromTop (gap);
    add<ITagContainer> (titleWidth, makeRef<TextITag> (title, dimInk, TextJustification::left));
}

void Gallery::addLayers()
{
    startRow ("Layers", 24);

    auto& rounded = add<ITagComponent<ColorITag>> (70).layer();
    rounded.setColour (control);
    rounded.setCornerRadii ({ 12, 0, 12, 0 });
    rounded.setBorderColour (accent);
    rounded.setBorderWidth (1.0f);

    auto& shaded = add<ITagComponent<ColorITag>> (70).layer();
    shaded.setColour (control);
    shaded.setShadow ({ ink.withAlpha (0.3f), 3, {}, 4, Shadow::Edge::top });

    // One look for each mouse state, side by side.
    for (const auto state : { MouseState::normal, MouseState::over, MouseState::down, MouseState::disabled })
    {
        auto& look = add<ITagContainer> (50, makeRef<ButtonStyleITag>());
        // With following switched off, the pointer doesn't replace the state that is fixed on the
        // next line.
        look.setFollowMouseState (false);
        asMouseStateITag (look.getITag())->setMouseState (state);
    }

    using enum ArrowITag::Direction;

    for (const auto direction : { down, up, right, left })
        add<ITagContainer> (24, makeRef<ArrowITag> (0, 0, direction, ink));

    add<ITagContainer> (24, makeRef<ResetStyleITag> (ink));
}

void Gallery::addButtons()
{
    startRow ("Buttons", 24);
    add<ITagButton> (70, "Normal");
    add<ITagButton> (70, "Over").setButtonState (MouseState::over);
    add<ITagButton> (70, "Down").setButtonState (MouseState::down);
    add<ITagButton> (70, "Disabled").setEnabled (false);

    // Two toggles with the same set-up that differ just in text and starting state, so both looks
    // of the switch show at once.
    for (const bool on : { true, false })
    {
        auto& toggle = add<ITagButton> (50, on ? "On" : "Off");
        // The first colour is for on, the second for off.
        toggle.setBackground (makeRef<SwitchStateITag> (accent, control));
        // The radius belongs to the background, so it has to be set after the new one is in place.
        toggle.getBackground()->setCornerRadii (2);
        toggle.setTextColours (well, dimInk);
        toggle.setClickingTogglesState (true);
        toggle.setToggleState (on, juce::dontSendNotification);
    }

    add<ITagButton> (24).setITag (getSharedIconITags().presetSave);
    // The braces drop the item that showMenu returns; a click has no use for it.
    add<ITagButton> (60, "Menu").onClick = [this] { showMenu(); };
    add<ITagButton> (60, "Dialog").onClick = [this] { showDialog(); };
}

void Gallery::addSwitches()
{
    startRow ("Switches", 24);

    for (const auto* name : { "List", "Mixer", "EQ" })
    {
        auto& tab = add<TextSwitchButton> (70, name);
        tab.setStateColours (well, well, control, well);
        tab.setToggleColours (true, ink, dimInk);
        // The group keeps one of its buttons on and starts with the first one added, here List.
        tabs.addButton (&tab);
    }

    add<TextSwitchButton> (70, "Disabled").setEnabled (false);
    add<TextSwitchButton> (70, "Capture", "Cancel").setStateColours (accent, accent, control, well);
}

// Makes two rows of nine knobs each. Nine times 44 plus a gap comes to 486 of the 660 that the
// title leaves.
void Gallery::addKnobs()
{
    constexpr int size = 44, numStyles = 8;

    for (const bool bipolar : { false, true })
    {
        startRow (bipolar ? "Bipolar" : "Knobs", size);

        // Runs one past the last style: i = 0 to 7 gives each style once, enabled, and i = 8 wraps
        // round to style 0, shown disabled.
        for (int i = 0; i <= numStyles; ++i)
        {
            const auto style = RingKnob::Style (i % numStyles);
            auto& knob = add<RingKnob> (size, accent, style, bipolar);
            knob.setTrackColour (makeRef<Color> (juce::Colour (0xff38393d)));
            knob.setValue (bipolar ? 0.25f : 0.7f);
            knob.setEnabled (i < numStyles);
            knob.setPointerStyle (!bipolar);
            knob.roundCaps = bipolar;
            // The bounds were already set in add, before these settings, and they don't change
            // again, so the layout is run by hand.
            knob.resized();

            if (bipolar)
                knob.setPointerGeometry (2.0f, 7.0f);

            if (style == RingKnob::Style::filmStrip)
                knob.setBackgroundTag (makeFilmStrip (size));
        }
    }
}

void Gallery::addLabels()
{
    startRow ("Labels", 22);

    for (const auto justification : { TextJustification::left, TextJustification::centred, TextJustification::right })
    {
        auto& label = add<FreeTypeLabel> (70);
        label.setBackground (makeRef<ColorITag> (well));
        label.setTextColour (ink);
        label.setJustification (justification, true);
        label.setEditable (true);
        // The false leaves this a plain preset of the shown number.
        label.setValue (-12.5, false);
    }

    auto& edited = add<FreeTypeLabel> (70);
    edited.setBackground (makeRef<ColorITag> (well));
    edited.setValue (440.0, false);
    // The editor stays open, so the row also shows a label in the middle of an edit.
    edited.showEditor();

    for (const bool bipolar : { false, true })
    {
        auto& field = add<DragEditNumericalLabel> (110);
        // Turns the value into a percentage with one decimal: 0.3 reads "30.0 %".
        field.valueToFormat = [] (double v)
        { return DragEditNumericalLabel::UIFormat { juce::String (100.0 * v, 1) + " %" }; };
        // The local bounds are already final here, because add has placed the field.
        field.setStyle (field.getLocalBounds(), false, well, accent.darker (1.5f), bipolar);
        field.setMainTextStyle ({ .area = field.getLocalBounds(), .colour = ink });
        field.setEditable (true, field.getLocalBounds());
        field.setValue (0.3f);
    }
}

void Gallery::addFonts()
{
    // Gives each font a row of its own, with one label across all that the title leaves, 660 wide.
    const auto addSample = [this] (const juce::String& title, const char* text, ResourceView font, int size)
    {
        startRow (title, 22);
        // The width must be read after startRow, which has replaced the row and cut the title off
        // it.
        auto& label = add<FreeTypeLabel> (row.getWidth());
        label.setFont (font, size, -1);
        label.setTextColour (ink);
        // The text holds characters beyond ASCII, which a juce::String made straight from a char
        // pointer doesn't accept.
        label.setText (juce::String::fromUTF8 (text));
    };

    // Mixes Latin, Greek, Cyrillic and Chinese with mathematical signs, so one line shows how the
    // font copes with each.
    addSample ("Text", "4x12 Größe fjord ≤ 3 s ≥ −6 dB · Ω μs · Кириллица · 您确定要把当前状态存为默认？",
               Fonts::getMediumFont(), 14);
    addSample ("Axis", "0123456789  ABCDEFG  440.0$  Bb3  +12&  -6.5&  20k  24", Fonts::getAxisFont(),
               Fonts::getAxisFontSize());
}

void Gallery::addMeters()
{
    using enum agui::LevelMeter::Orientation;

    startRow ("Meters", 60);
    // The source is prepared for two channels before the first block reaches it in feedMeter.
    meterSource.prepare (48000.0, 2);

    for (const auto orientation : { bottomUp, topDown, leftToRight, rightToLeft })
    {
        const bool horizontal = orientation == leftToRight || orientation == rightToLeft;
        auto& meter = add<agui::LevelMeter> (horizontal ? 100 : 14, meterSource);
        // Takes 23 off the top and bottom of the 60 high row, so a lying meter is 14 thick, as
        // thick as a standing one is wide.
        meter.setBounds (meter.getBounds().reduced (0, horizontal ? 23 : 0));
        meter.setOrientation (orientation);
        meter.setBackgroundColour (control);
    }

    auto& plain = add<agui::LevelMeter> (14, meterSource);
    plain.useGradientFill = false;
    // Set to one channel although the source delivers two.
    plain.expectedChannels = 1;
    plain.cornerRadius = 3.0f;

    // Fed once by hand, so there is a level before the timer first fires.
    feedMeter();
    meterFeed.start();
}

// Sends one block of silence with a single click at the start of each channel. The channels lie
// one after the other in the vector: index 0 is the first sample of the left one, index 9600 that
// of the second. At 48000 frames a second the block lasts 0.2 s, and the peaks are about -3 dB and
// -20 dB.
void Gallery::feedMeter()
{
    constexpr int length = 9600;
    std::vector<float> clicks (2 * length);
    clicks[0] = 0.7f;
    clicks[length] = 0.1f;
    meterSource.process (dsp1d::AudioBufferView<const float> { clicks.data(), length, 2, length, 0 });
}

void Gallery::addPickers()
{
    startRow ("Pickers", 24);

    // The arrow and the list go the same way: the first box opens downwards, the second upwards.
    for (const bool pointsDown : { true, false })
    {
        auto& box = add<ComboBox> (110);
        box.setArrow (true, pointsDown);
        box.getDropDown().growUpward = !pointsDown;

        for (int id = 1; id <= 70; ++id)
            box.addItem (id, "Choice " + juce::String (id));

        // Comes after the loop, since the item with this id has to exist before it can be chosen.
        box.setSelectedId (3, juce::dontSendNotification);
    }

    // The files are made before the picker, so they exist when it is built. File::create also
    // makes missing parent folders, which a name with a slash can call for.
    for (const auto* name : { "Default", "Bright", "Live/Club" })
        presets.getPresetPath (name).create();

    auto& picker = add<PresetWidget> (240, presets);
    // The loader reports success without reading the file, as the presets made above are empty.
    picker.initialise ({ .loadPreset = [] (const juce::File&) { return true; } });
    picker.resized();
}

void Gallery::addColours()
{
    startRow ("Colours", 44);

    auto& editor = add<ColorGradientEditor> (230);
    editor.addStop (juce::Colour (0xff1b560c), 0.0f);
    editor.addStop (juce::Colour (0xffc4ff00), 0.6f);
    editor.addStop (juce::Colour (0xffff2400), 1.0f);

    // The row is put back after the coloured panel, so the mask gets the very same rectangle.
    // Being added later, it lies on top, and the panel shows through the clear range from 90 to
    // 150 of its 240.
    const auto masked = row;
    add<ITagContainer> (240, makeRef<ColorITag> (accent));
    row = masked;

    auto& mask = add<Mask> (240);
    mask.setClearRange (90.0f, 150.0f);
    mask.setClearRangeEnabled (true);
}

void Gallery::fillMenu()
{
    // Built first, because its ownership moves into the main menu below; after that, recent is
    // null.
    auto recent = std::make_unique<PopUpMenu>();
    recent->addItem (10, "First");
    recent->addItem (11, "Second");

    const auto undo = makeRef<Action> ("Undo");
    undo->keyPresses.add (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));

    menu.getModel().itemWidth = 150;
    menu.addIconItem (1, "Ticked", getSharedIconITags().presetSave);
    menu.addItem (2, {})->setAction (undo);
    menu.addItem (3, "Disabled")->setEnabled (false);
    menu.addSeparator();
    menu.addItem (subMenuId, "Recent", std::move (recent));
    // Item 1 must have been added by now, as it is looked up by its id.
    menu.tickItemWithId (1);
}

// Opens at y = 70, just under the row of buttons, which ends at 68. The item belongs to the menu,
// so the reference is good as long as the menu keeps it.
juce::Component& Gallery::showMenu()
{
    menu.showAt (localPointToGlobal (juce::Point (440, 70)), false, false, this);
    // The dereference relies on fillMenu having added this id.
    return *menu.findItem (subMenuId, false);
}

// The screenshot run goes on right after this call to picture and close the dialog, so it must not
// wait for an answer.
void Gallery::showDialog()
{
    const auto [title, message] = englishPresetTexts.confirmOverride;
    DialogWindow::showOkCancel (title, message, {}, this, {});
}
