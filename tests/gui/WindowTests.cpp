/*
 * Drives dialogs, call-outs, the gradient editor and file choosers as a user would, with keys and
 * clicks on windows that are really shown. Input and window changes arrive through the message
 * loop, so the tests open something, pump messages until it is ready, act, and pump again until
 * the effect is visible. The Dialog fixture supplies an owner on a stage and a list of results,
 * and serves the call-out tests as well. A dialog must have ended before the next one opens, since
 * openDialog finds only the component that is modal at the moment. Where no input is needed, tests
 * call the classes directly and look at the callbacks or a snapshot.
 */
#include "gui/Widgets.h"
#include "gui/colours/ColorGradientEditor.h"
#include "gui/menus/ComboBox.h"
#include "gui/windows/CallOutWindow.h"
#include "gui/windows/FileDialogs.h"
#include "gui/windows/SaveChooser.h"
#include "support/ComponentSearch.h"
#include "support/PaintCounter.h"
#include "support/ScreenPlaces.h"
#include "support/TemporaryFolder.h"

using namespace agui;
using namespace test;
using namespace std::chrono_literals;
using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;
using Area = juce::Rectangle<int>;

namespace
{
// The owner is declared before the stage because the stage puts it into its panel on construction.
// The callback writes to the results through this, so the fixture has to outlive the dialogs that
// were given it.
struct Dialog : testing::Test
{
    /** Waits until the dialog can take input. */
    DialogWindow& shown() const
    {
        EXPECT_TRUE (pumpUntil ([] { return openDialog()->getPeer()->isFocused(); }));
        pumpFor (100ms);
        return *openDialog();
    }

    // Counts the framework's top-level windows. The stage's own window stays open for the whole
    // test and is not among them, so zero means that the dialog is gone.
    bool ends() const
    {
        return pumpUntil ([] { return juce::TopLevelWindow::getNumTopLevelWindows() == 0; });
    }

    juce::Component owner;
    Stage stage { owner, 100, 100 };
    std::vector<int> results;
    DialogWindow::ResultCallback record = [this] (int result) { results.push_back (result); };
};

using CallOut = Dialog;
} // namespace

TEST_F (Dialog, KeysAndButtonsGiveTheirResults)
{
    for (const auto* key : { "Return", "Escape", "space" })
    {
        DialogWindow::showOkCancel ("Title", "Sure?", {}, &owner, record);
        EXPECT_EQ (centreOf (shown()), centreOf (owner));
        keyboard::press (key);
        // Without this wait the next round could find the old dialog still modal, and the results
        // could come in another order.
        ASSERT_TRUE (ends());
    }

    // The far corners of "OK" at (250, 206) and "Cancel" at (310, 206).
    for (const auto corner : { juce::Point (250, 206), juce::Point (359, 230) })
    {
        DialogWindow::showOkCancel ("Title", "Sure?", {}, &owner, record);
        mouse::click (pointIn (shown(), corner.x, corner.y));
        ASSERT_TRUE (ends());
    }

    // Return, Escape and space give 1, 0 and 1, then the clicks on "OK" and "Cancel" give 1 and 0.
    EXPECT_THAT (results, ElementsAre (1, 0, 1, 1, 0));
}

// A window that is anywhere else first can read that place back while the window manager takes it over, and stay there.
TEST_F (Dialog, ItIsPutOnTheScreenOnlyCentredOverItsOwner)
{
    // Must exist before the dialog opens, or it would miss the first place, the one that matters
    // here.
    ScreenPlaces places;
    DialogWindow::showOkCancel ("Title", "Sure?", {}, &owner, record);
    const auto& dialog = shown();

    // Each also accepts an empty list, so it is checked first that any place was recorded.
    EXPECT_THAT (places.of (dialog), AllOf (Not (IsEmpty()), Each (Area (380, 250).withCentre (centreOf (owner)))));
    keyboard::press ("Escape");
    ASSERT_TRUE (ends());
}

// Its first painting asks for its place again, the one it last read back: painted before any message is delivered, it
// asks for the place it was given, and not one that the window manager moves it from a moment later.
TEST_F (Dialog, ItIsPaintedAsItIsShown)
{
    DialogWindow::Content body;
    PaintCounter inside;
    body.setSize (200, 100);
    inside.setBounds (body.getLocalBounds());
    body.addAndMakeVisible (inside);

    DialogWindow::show (&body, &owner, record, false, true);
    // No messages are pumped between show and this line, so the painting must have happened within
    // show itself.
    EXPECT_GT (inside.paintings, 0);

    // A component deep inside the content is enough to find the dialog around it.
    DialogWindow::closeEnclosingDialog (&inside, DialogWindow::resultCancel);
    ASSERT_TRUE (ends());
}

TEST_F (Dialog, ItIsDraggedByItsContentAndClosesWhenThatIsDestroyed)
{
    auto content = std::make_unique<DialogWindow::Content>();
    content->setSize (200, 100);
    // With the last argument false Escape does not close the dialog, as is checked below; the
    // tests that pass true rely on Escape or on closing it themselves.
    DialogWindow::show (content.get(), &owner, record, false, false);

    const auto before = centreOf (shown());
    mouse::drag (before, { 40, 20 }, 1);
    // The drag starts on the content, in the middle of the dialog, and has to move the whole
    // window by the same distance.
    EXPECT_TRUE (pumpUntil ([&] { return centreOf (*content) == before.translated (40, 20); }));

    keyboard::press ("Escape");
    ASSERT_NE (openDialog(), nullptr);
    // Destroying the content ends the dialog, and the callback still gets its result, 0.
    content.reset();
    EXPECT_TRUE (ends());
    EXPECT_THAT (results, ElementsAre (0));
}

TEST_F (Dialog, AComboBoxWorksInsideItAndABorrowedContentSurvives)
{
    // Lives on the stack, so the dialog must not delete it. The box is declared later and is
    // therefore destroyed before its parent.
    struct Body : DialogWindow::Content
    {
        void dialogShown() override { log.push_back ("shown"); }
        void dialogClosed() override { log.push_back ("closed"); }
        Log log;
    } body;

    ComboBox box;
    box.addItem (7, "Seven");
    box.setBounds (10, 10, 100, 20);
    body.addAndMakeVisible (box);
    body.setSize (200, 100);
    DialogWindow::show (&body, &owner, {}, false, true);

    shown();
    mouse::click (box);
    // The menu opens a little after the click, and its item can only be clicked once it is
    // visible.
    ASSERT_TRUE (pumpUntil ([&] { return box.getPopUpMenu().isVisible(); }));
    mouse::click (*box.findItem (7));
    EXPECT_EQ (box.getSelectedId(), 7);

    keyboard::press ("Escape");
    ASSERT_TRUE (ends());
    EXPECT_EQ (body.log, (Log { "shown", "closed" }));
    // The dialog must let go of the content when it closes, or the content would still name a
    // destroyed window as its parent.
    EXPECT_EQ (body.getParentComponent(), nullptr);
}

TEST_F (CallOut, ItFollowsItsContentAndGoesWithAClickElsewhere)
{
    juce::Component content;
    content.setSize (80, 40);
    const auto callOut = CallOutWindow::launchWeak (content, { 100, 50 }, &stage.panel, nullptr, true);

    // An attempt to click elsewhere right after the opening must not close the call-out. The click
    // after 450 ms does.
    callOut->inputAttemptWhenModal();
    content.setSize (90, 60);
    pumpFor (450ms);
    // callOut becomes null when the window is deleted, so it is checked before it is used.
    ASSERT_TRUE (callOut);
    // The upper left corner stays at (100, 50) while the size goes from 80 by 40 to that of the
    // content, 90 by 60.
    EXPECT_EQ (callOut->getBounds(), Area (100, 50, 90, 60));

    mouse::click (stage.emptySpot());
    EXPECT_TRUE (pumpUntil ([&] { return !callOut; }));
    EXPECT_EQ (content.getParentComponent(), nullptr);
}

TEST_F (CallOut, ASwatchOpensItsSelectorAndTakesItAlongWhenDestroyed)
{
    auto editor = std::make_unique<ColorGradientEditor>();
    editor->addStop (juce::Colours::black, 0.0f);
    editor->addStop (juce::Colours::white, 1.0f);
    editor->onStopChanged = record;
    editor->setBounds (0, 0, 200, 40);
    stage.panel.addAndMakeVisible (*editor);

    // The child at index 1 is the swatch of stop 1, the white one, as the reported index and the
    // changed colour show below.
    auto& swatch = dynamic_cast<ColorBox&> (*editor->getChildComponent (1));
    mouse::click (swatch);
    pumpFor (450ms);
    ASSERT_TRUE (swatch.selector.isShowing());
    EXPECT_EQ (swatch.selector.getScreenPosition(), centreOf (swatch));

    mouse::click (pointIn (swatch.selector, 200, 80));
    // Waits for the report, without which results.back() would read from an empty vector.
    ASSERT_TRUE (pumpUntil ([&] { return !results.empty(); }));
    EXPECT_EQ (results.back(), 1);
    EXPECT_NE (editor->getStopColour (1), juce::Colours::white);

    // The selector is still open here. Only the stage's window may remain on the desktop, so the
    // editor has to take its selector down with it.
    editor.reset();
    EXPECT_TRUE (pumpUntil ([] { return juce::Desktop::getInstance().getNumComponents() == 1; }));
}

TEST (GradientEditor, TheBarLinesUpWithItsSwatches)
{
    ColorGradientEditor editor;
    // Colours set by the program are not to be reported as a user's changes. The messages pumped
    // below give a delayed report the time to arrive.
    editor.onStopChanged = [] (int) { FAIL(); };
    editor.setSize (200, 41);

    for (const float position : { 0.0f, 0.25f, 1.0f })
        editor.addStop (juce::Colours::black, position);

    editor.setStopColour (1, juce::Colours::red, false);
    // There are only the stops 0 to 2. An index beyond them is ignored and reports nothing, even
    // with the last argument true.
    editor.setStopColour (3, juce::Colours::red, true);
    pumpMessages();

    const auto image = snapshot (editor);
    // The swatch of the last stop is 12 wide and ends at the right edge, so its centre is at 194.
    // The bar therefore runs from 6 to 194, and a stop at 0.25 lies at 6 + 188 / 4 = 53.
    EXPECT_EQ (editor.getChildComponent (2)->getBounds(), Area (188, 29, 12, 12));
    // Cut off at 28, above the swatches that begin at 29, so that only the bar counts as ink.
    EXPECT_EQ (inkBounds (image.getClippedImage ({ 200, 28 })), Area (6, 0, 188, 20));
    EXPECT_GT (image.getPixelAt (6 + 47, 10).getFloatRed(), 0.97f);
}

TEST (SaveChooser, ItAddsTheExtensionAndAsksBeforeThatReplacesAFile)
{
    using enum SaveChooser::OtherExtension;
    constexpr int notAsked = -1;

    struct Case
    {
        const char* typed;
        SaveChooser::OtherExtension rule;
        int answer;
        const char* saved;
    };

    const TemporaryFolder folder;
    ASSERT_TRUE (folder.file ("old.wav").create());

    // With keep, ".2" stays and ".wav" is added; with replace, ".aif" makes way for it. Typing
    // "old.wav" in full raises no question although the file exists, while "old" does, since it
    // becomes the name of a file only when completed. An answer of 0 saves nothing.
    for (const auto& c : { Case { "new", keep, notAsked, "new.wav" },
                           { "take 1.2", keep, notAsked, "take 1.2.wav" },
                           { "new.aif", replace, notAsked, "new.wav" },
                           { "old.wav", keep, notAsked, "old.wav" },
                           { "old", keep, 1, "old.wav" },
                           { "old.aif", replace, 0, "" } })
    {
        SaveChooser chooser ("Save", ".wav", c.rule);
        juce::String saved;
        chooser.accept (folder.file (c.typed), nullptr,
                        [&] (const juce::File& target) { saved = target.getFileName(); });

        // An empty title means that no dialog was open, in which case the answer of -1 goes
        // unused.
        EXPECT_EQ (answerDialog (c.answer).isNotEmpty(), c.answer != notAsked) << c.typed;
        EXPECT_EQ (saved, c.saved);
    }

    // The chooser is a temporary and gone at the end of this statement, but its question stays
    // open. Answering it with 1 must then no longer call back, which the FAIL would show.
    SaveChooser ("Save", ".wav").accept (folder.file ("old"), nullptr, [] (const juce::File&) { FAIL(); });
    EXPECT_EQ (answerDialog (1), "Replace File");
}

namespace
{
/** The contrast of two colours by the common measure for legible text, from 1 (none) to 21 (black on white). */
double contrastOf (juce::Colour one, juce::Colour other)
{
    const auto luminance = [] (juce::Colour colour)
    {
        const auto linear = [] (float channel)
        { return channel <= 0.03928f ? channel / 12.92 : std::pow ((channel + 0.055) / 1.055, 2.4); };

        return 0.2126 * linear (colour.getFloatRed()) + 0.7152 * linear (colour.getFloatGreen())
               + 0.0722 * linear (colour.getFloatBlue());
    };

    const auto a = luminance (one), b = luminance (other);
    return (std::max (a, b) + 0.05) / (std::min (a, b) + 0.05);
}
} // namespace

TEST (FileDialog, TheSizeAndDateOfAFileCanBeRead)
{
    const TemporaryFolder folder;
    ASSERT_TRUE (folder.file ("take.wav").replaceWithText (juce::String::repeatedString ("x", 5000)));

    // The framework's own dialog, as on a desktop without one.
    juce::FileChooser chooser ("Open", folder.folder(), "*.wav", false);
    agui::launchFileChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [] (const juce::FileChooser&) {});

    auto& list = find<juce::FileListComponent> (awaitModal<juce::FileChooserDialogBox>());
    // The folder's contents turn up in the list some time after the dialog opens, so the snapshot
    // has to wait for the row.
    ASSERT_TRUE (pumpUntil ([&] { return list.getModel()->getNumRows() == 1; }));
    pumpFor (100ms);

    const auto image = snapshot (list);
    // Taken near the lower edge, well below the only row, where nothing is written.
    const auto background = image.getPixelAt (image.getWidth() / 2, image.getHeight() - 5);

    // Inside the list's outline, in the last three tenths of the first row.
    const auto details = image.getClippedImage (
        juce::Rectangle (image.getWidth() * 7 / 10, 0, image.getWidth() * 3 / 10, list.getRowHeight()).reduced (3));
    // Smoothed letters consist largely of blended pixels, so the strongest contrast found stands
    // for the colour of the text. The search starts at 1, no contrast at all.
    double sharpest = 1.0;

    for (int y = 0; y < details.getHeight(); ++y)
        for (int x = 0; x < details.getWidth(); ++x)
            sharpest = std::max (sharpest, contrastOf (details.getPixelAt (x, y), background));

    EXPECT_GT (sharpest, 4.5);
}

TEST (FileDialog, WhatIsTypedAndEnteredIsChosen)
{
    using Browser = juce::FileBrowserComponent;
    const TemporaryFolder folder;
    ASSERT_TRUE (folder.file ("take.wav").create());

    struct Case
    {
        int flags;
        juce::String typed;
        int returns;
        juce::File chosen;
    };

    // Both full paths are followed by two presses of Return, the bare name for saving by one. That
    // name is completed with the folder in which the chooser starts.
    for (const auto& [flags, typed, returns, chosen] :
         { Case { Browser::openMode | Browser::canSelectFiles, folder.file ("take.wav").getFullPathName(), 2,
                  folder.file ("take.wav") },
           Case { Browser::saveMode | Browser::canSelectFiles, "new.wav", 1, folder.file ("new.wav") },
           Case { Browser::openMode | Browser::canSelectDirectories, folder.path(), 2, folder.folder() } })
    {
        juce::FileChooser chooser ("Choose", folder.file ("elsewhere"), "*.wav", false);
        // Optional, so that a callback that has not come yet can be told from one that brought an
        // empty file.
        std::optional<juce::File> result;
        agui::launchFileChooser (chooser, flags, [&] (const juce::FileChooser& done) { result = done.getResult(); });
        awaitModal<juce::FileChooserDialogBox>();

        keyboard::type (typed);

        for (int i = 0; i < returns; ++i)
        {
            keyboard::press ("Return");
            // Lets the dialog deal with one Return before the next one is sent.
            pumpFor (100ms);
        }

        ASSERT_TRUE (pumpUntil ([&] { return result.has_value(); })) << typed;
        EXPECT_EQ (*result, chosen) << typed;
    }
}
