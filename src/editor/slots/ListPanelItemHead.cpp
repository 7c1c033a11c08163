/*
 * Draws a slot's number, bar and response curve, and lets the user load, step through and repair
 * its IR. refresh() brings everything that depends on the slot up to date, and refreshHover() the
 * parts that also depend on the mouse. Looking for a neighbouring file and checking the source
 * file run off the message thread, so their results arrive later and may concern a slot that has
 * since changed. The labels and buttons are child components and lie above what paint() draws.
 */
#include "editor/slots/ListPanelItemHead.h"

#include "editor/MvlUI.h"
#include "gui/components/Callbacks.h"
#include "gui/layers/ArrowITag.h"
#include "gui/text/Fonts.h"
#include "skin/PushButton.h"
#include "skin/dialogs/MessageDialogs.h"

namespace
{
using er3::SlotParam;

// `numberWidth` is also the width of the zone at the right edge where a click steps to the next
// IR. `gap` separates the bar from the number, and the bar from the plot.
constexpr int numberWidth = 26, gap = 1;
constexpr juce::uint32 displayColour = 0xff0b0c0d, hintColour = 0xff555555;

/** The parameters that change the shaped IR, and with it the curve. */
constexpr SlotParam shapingParams[] { SlotParam::normalize, SlotParam::smooth,   SlotParam::mirtMix,
                                      SlotParam::position,  SlotParam::distance, SlotParam::mutations };

// Each value is given to a dialog button and comes back in dealWithMissingFile(), where
// cancelResult matches no action.
enum MissingFileResult
{
    cancelResult = 0,
    reloadResult = 1,
    saveResult = 2,
    removeResult = 3
};

constexpr auto missingFileTitle = "Missing IR File";

constexpr auto missingFileText =
    "The IR file for this band does not exist, or the IR content was modified after the last save.\n"
    "Now you can:\n"
    "    - Reload another/modified IR file to replace the current IR content for this band.\n"
    "    - Save the current/unmodified IR content as a new file.\n"
    "    - Remove the current IR content.";

constexpr std::pair<const char*, MissingFileResult> missingFileButtons[] {
    { "Reload", reloadResult }, { "Save", saveResult }, { "Remove", removeResult }, { "Cancel", cancelResult }
};

ItemRightMenu::Groups headerMenuItems()
{
    using enum ItemRightMenu::Item;

    return { { resetParams },
             { loadIr, unloadIr, copyIr, copyIrAndParams, paste },
             { favourite },
             { revealFile },
             { autoGain, autoPhaseAlign } };
}

agui::ITagPtr makeArrow (agui::ArrowITag::Direction direction, juce::Colour colour)
{
    // With the margin on both sides, 8 x 11 makes 12 x 15, the size that the constructor gives the
    // arrow buttons. The two have to change together.
    constexpr int width = 8, height = 11, margin = 2;

    const auto normal = miniwl::makeRef<agui::ArrowITag> (width, height, direction, colour);
    const auto hovered = miniwl::makeRef<agui::ArrowITag> (width, height, direction, colour.darker (0.2f));
    // The hovered image serves for the pressed state as well.
    const auto arrow = miniwl::makeRef<agui::MouseStateITag> (normal, hovered, hovered);
    arrow->setBounds (juce::Rectangle (margin, margin, width, height));
    return arrow;
}

/** A line across the area with a point on every pixel, `minDb` at the bottom and `maxDb` at the top. */
juce::Path traceResponse (const std::vector<float>& levelsDb, juce::Rectangle<int> area, float minDb, float maxDb)
{
    juce::Path line;

    for (int x = 0; x <= area.getWidth(); ++x)
    {
        // Picks the nearest level without interpolating: with 101 levels over 200 pixels, x = 50
        // takes level 25. `levelsDb` must not be empty, or size() - 1 would wrap around, and the
        // area must have a width; paintResponse() sees to both.
        const auto nearest = juce::roundToInt (double (levelsDb.size() - 1) * x / area.getWidth());
        // The share of the range, counted from the bottom. From -60 to 0 dB, a level of -15 gives
        // 0.75 and is drawn a quarter of the way down. Levels outside the range fall outside the
        // area and are left to the clipping.
        const auto height = (levelsDb[size_t (nearest)] - minDb) / (maxDb - minDb);

        // Silence, or a range of no extent in the settings, has no finite height.
        const auto point = area.toFloat().getRelativePoint (float (x) / float (area.getWidth()),
                                                            std::isfinite (height) ? 1.0f - height : 1.0f);
        if (x == 0)
            line.startNewSubPath (point);
        else
            line.lineTo (point);
    }

    return line;
}
} // namespace

ListPanelItemHead::ListPanelItemHead (int slotIndex, MvlProcessor& processor)
    : SlotBar ({ processor, slotIndex }, headerMenuItems(), { 2, 0, 0, 0 }),
      shapingFollower (
          [this] (dsp1d::AParam&)
          {
              // SlotParam::normalize is among the followed parameters, and the auto gain badge
              // depends on it.
              refreshHover();
              repaint();
          })
{
    // Slots count from 0 and are shown from 1. The empty colour is transparent; refresh() sets the
    // real one at the end of this constructor.
    addLabel (numberLabel, juce::String (slotIndex + 1), 14, {});
    addLabel (dropHintLabel, "Drag & drop IR file here", 11, juce::Colour (hintColour));
    addLabel (clickHintLabel, "or double-click to load", 11, juce::Colour (hintColour));
    addLabel (autoGainBadge, "A", 11, SkinResources::lightTextColour());

    addButton (missingButton, missingFileTitle, 18, 18, [this] { showMissingFileDialog(); });
    addButton (prevButton, "Previous IR", 12, 15, [this] { step (Direction::previous); });
    addButton (nextButton, "Next IR", 12, 15, [this] { step (Direction::next); });
    missingButton.setITag (SkinResources::instance().makeMissingIrIcon());

    // The mouse may have come or gone while the menu was open, so the hover state is read afresh.
    menu.onMenuClosed = [this] { refreshHover(); };
    processor.getViewModel().getTreeViewModel().addListener (this);
    followSettings ({ MvlSettings::irDisplayMinDb, MvlSettings::irDisplayMaxDb, MvlSettings::irStrokeWidth,
                      MvlSettings::irFillAlpha });

    for (const auto type : shapingParams)
        shapingFollower.listenTo (slot.param (type));

    refresh();
    fileCheckTimer.start();
}

void ListPanelItemHead::addLabel (agui::FreeTypeLabel& label, const juce::String& text, int fontSize,
                                  juce::Colour colour)
{
    label.setText (text);
    label.setFontSize (fontSize);
    label.setTextColour (colour);
    label.setJustification (agui::TextJustification::centred);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
}

void ListPanelItemHead::addButton (agui::ITagButton& button, const juce::String& title, int width, int height,
                                   std::function<void()> action)
{
    button.setTitle (title);
    button.setBackground ({});
    button.setSize (width, height);
    button.onClick = std::move (action);
    // Moving between the header and one of its buttons changes what the mouse is over, so the
    // buttons report it too.
    button.mouseEnterHook = button.mouseExitHook = [this] (const juce::MouseEvent&) { refreshHover(); };
    // Added hidden: refreshHover() decides on the arrows, and checkSourceFile() on the missing
    // file button.
    addChildComponent (button);
}

//==============================================================================
// Following the slot

void ListPanelItemHead::refresh()
{
    SlotBar::refresh();
    numberLabel.setTextColour (getInkColour());
    // The arrows have the slot's colour built in, so they are made anew at each refresh.
    prevButton.setITag (makeArrow (agui::ArrowITag::Direction::left, slot.colour()));
    nextButton.setITag (makeArrow (agui::ArrowITag::Direction::right, slot.colour()));

    checkSourceFile();
    refreshHover();
}

void ListPanelItemHead::refreshHover()
{
    // Passing true counts the children in. Otherwise an arrow would hide as soon as the mouse
    // reached it, since the header itself would no longer be under the mouse.
    const bool hovered = isMouseOver (true), hasIr = slot.hasIr();

    // The hints are for an empty slot and the arrows for a loaded one, so the two never show
    // together.
    dropHintLabel.setVisible (hovered && !hasIr);
    clickHintLabel.setVisible (hovered && !hasIr);
    prevButton.setVisible (hovered && hasIr);
    nextButton.setVisible (hovered && hasIr);
    autoGainBadge.setVisible (hovered && hasIr && slot.isOn (SlotParam::normalize));
}

void ListPanelItemHead::checkSourceFile()
{
    // The button shows what the last finished look found. The call may start another look but does
    // not wait for it, so a file deleted just now can still count as present here.
    missingButton.setVisible (
        slot.readIr ([this] (const dsp1d::ImpulseResponse& ir) { return sourceCheck.isMissingOrChanged (ir); }));
}

void ListPanelItemHead::fileRenamed (const juce::File& oldFile, const juce::File& newFile)
{
    // Follows the file to its new name if this slot holds it. The new name must still be that of
    // an IR: after "cab.wav" becomes "cab.txt", the slot stays as it is.
    if (slot.file() == oldFile && isIrPath (newFile.getFullPathName()) && newFile.existsAsFile())
        slot.processor.getController().loadCabinetIrInBackground (slot.index, newFile, MvlController::SlotPower::keep);
}

//==============================================================================
// The mouse

bool ListPanelItemHead::isInterestedInFileDrag (const juce::StringArray& paths)
{
    // A slot takes one IR, so a drag of several files is refused before SlotBar is asked.
    return paths.size() == 1 && SlotBar::isInterestedInFileDrag (paths);
}

// The zones lie below the bar, at the left and right edges, and exist only while an IR is loaded.
// At a width of 218 the right zone starts at x = 193, as 218 - 26 = 192 is still outside it.
std::optional<ListPanelItemHead::Direction> ListPanelItemHead::stepZoneAt (juce::Point<int> point) const
{
    if (point.y <= barHeight || !slot.hasIr())
        return {};

    if (point.x < powerButtonWidth)
        return Direction::previous;

    if (point.x > getWidth() - numberWidth)
        return Direction::next;

    return {};
}

void ListPanelItemHead::step (Direction direction)
{
    const auto current = slot.file();
    // Shared by the job, which fills it, and the callback, which reads it afterwards. It stays
    // empty when the folder holds no other IR.
    auto found = std::make_shared<std::optional<juce::File>>();

    // The job gets a stepper of its own and a copy of the current file, so it touches no member of
    // this component. The price is that the folder is read anew at each step.
    steps.start ([current, direction, found] { *found = IrFolderStepper().findNeighbour (current, direction); },
                 [this, current, found, alive = std::weak_ptr (alive)]
                 {
                     juce::MessageManager::callAsync (
                         [this, current, found, alive]
                         {
                             // A step that ends after the slot has moved on, by it or otherwise, is dropped.
                             if (alive.lock() != nullptr && *found && slot.file() == current)
                                 slot.load (**found);
                         });
                 });
}

// An arrow lights up wherever a click would step, even when the mouse is beside the arrow and not
// on it.
void ListPanelItemHead::mouseMove (const juce::MouseEvent& event)
{
    using enum agui::MouseState;

    const auto zone = stepZoneAt (event.getPosition());
    prevButton.setButtonState (zone == Direction::previous ? over : normal);
    nextButton.setButtonState (zone == Direction::next ? over : normal);
}

void ListPanelItemHead::mouseDown (const juce::MouseEvent& event)
{
    // A left click in a zone steps and goes no further. All other clicks, right clicks in a zone
    // among them, are left to SlotBar.
    if (const auto zone = stepZoneAt (event.getPosition()); zone && event.mods.isLeftButtonDown())
        step (*zone);
    else
        SlotBar::mouseDown (event);
}

void ListPanelItemHead::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The zones are left out because each click of a double click there has already stepped
    // through mouseDown().
    if (event.mods.isLeftButtonDown() && event.y > barHeight && !stepZoneAt (event.getPosition()))
        slot.chooseIr (*this);
}

//==============================================================================
// A missing file

void ListPanelItemHead::showMissingFileDialog()
{
    constexpr int width = 600, height = 300, buttonWidth = 60;

    auto body = std::make_unique<DialogTitleWindow::TextContent> (missingFileTitle, missingFileText);

    for (const auto& [caption, result] : missingFileButtons)
    {
        // In the size of other dialogs' buttons, "Remove" would touch the edges.
        auto button = std::make_unique<PushButton> (caption, buttonWidth);
        button->getTextImage().setFontSize (agui::Fonts::getDefaultFontSize());
        body->addButton (std::move (button), result);
    }

    body->setSize (width, height);
    // release() hands the content over to the dialog. The answer can come after this header has
    // gone, so whileAlive() guards the callback, which uses `this`.
    showTitledDialog (missingFileTitle, body.release(), findParentMvlUI (this),
                      agui::whileAlive (*this, [this] (int result) { dealWithMissingFile (result); }), true, true);
}

// Reloading and removing need only the slot, while saving needs the editor, which opens the file
// chooser. Cancelling, or finding no editor, changes nothing.
void ListPanelItemHead::dealWithMissingFile (int dialogResult)
{
    if (dialogResult == reloadResult)
        slot.chooseIr (*this);
    else if (dialogResult == removeResult)
        slot.processor.getController().clearCabSlot (slot.index);
    else if (auto* editor = findParentMvlUI (this); dialogResult == saveResult && editor != nullptr)
        editor->openDumpIrChooser (slot.index, slot.file());
}

//==============================================================================
// Looks

void ListPanelItemHead::paint (juce::Graphics& g)
{
    // The plot leaves out the top `gap` of the display, which stays as a dark line between the bar
    // and the curve.
    const auto display = getLocalBounds().withTrimmedTop (barHeight), plot = display.withTrimmedTop (gap);

    paintBar (g);
    g.setColour (getShownColour());
    g.fillRect (numberLabel.getBounds());

    g.setColour (juce::Colour (displayColour));
    g.fillRect (display);
    paintResponse (g, plot);

    // Drawn last, so that the curve and its fill do not cover the frame.
    if (isDragOver())
    {
        g.setColour (getShownColour());
        g.drawRect (plot);
    }
}

void ListPanelItemHead::paintResponse (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto& settings = slot.processor.getSettings();
    const auto levelsDb = slot.displayCurve();

    // A curve above the range must not run into the bar.
    const juce::Graphics::ScopedSaveState savedState (g);

    // reduceClipRegion() is false when nothing of the area is left to draw. That also turns away
    // an area without width, by which traceResponse() would divide.
    if (levelsDb.empty() || !g.reduceClipRegion (area))
        return;

    auto curve = traceResponse (levelsDb, area, settings.getFloat (MvlSettings::irDisplayMinDb),
                                settings.getFloat (MvlSettings::irDisplayMaxDb));
    g.setColour (getShownColour());
    g.strokePath (curve, juce::PathStrokeType (settings.getFloat (MvlSettings::irStrokeWidth)));

    // The line has been stroked by now, so the same path can be closed along the bottom for the
    // fill. Closed any earlier, it would get an outline at the sides and the bottom too.
    curve.lineTo (area.getBottomRight().toFloat());
    curve.lineTo (area.getBottomLeft().toFloat());
    curve.closeSubPath();
    // The setting scales the colour's own alpha and is held within 0 and 1, so 1.5 counts as 1.
    g.setColour (
        getShownColour().withMultipliedAlpha (std::clamp (settings.getFloat (MvlSettings::irFillAlpha), 0.0f, 1.0f)));
    g.fillPath (curve);
}

void ListPanelItemHead::resized()
{
    constexpr int lineHeight = 18, badgeWidth = 50, badgeHeight = 20, warningTop = 23, arrowTop = 28, arrowMargin = 10;

    const auto width = getWidth(), height = getHeight();

    // At a width of 218 the bar gets 218 - 26 - 1 = 191 pixels, and the number starts at 192.
    layOutBar (width - numberWidth - gap);
    numberLabel.setBounds (width - numberWidth, 0, numberWidth, barHeight);
    // The first hint is centred and the second lies one line below it: at a height of 92 they
    // start at 37 and 55.
    dropHintLabel.setBounds (0, (height - lineHeight) / 2, width, lineHeight);
    clickHintLabel.setBounds (dropHintLabel.getBounds().translated (0, lineHeight));
    autoGainBadge.setBounds ((width - badgeWidth) / 2, height - badgeHeight, badgeWidth, badgeHeight);
    // The buttons got their sizes in addButton(), so only their positions are set here.
    missingButton.setTopLeftPosition ((width - missingButton.getWidth()) / 2, warningTop);
    prevButton.setTopLeftPosition (arrowMargin, arrowTop);
    nextButton.setTopRightPosition (width - arrowMargin, arrowTop);
}
