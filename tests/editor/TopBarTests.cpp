/*
 * These tests drive the editor's top bar with mouse and keyboard input at screen positions and
 * compare three things: what the controls show, what the processor's parameters hold, and what the
 * undo history has recorded. Input goes in through the mouse and keyboard helpers. Effects that
 * reach the editor later, on the message thread, are awaited by pumping messages until a condition
 * holds. Menus and boxes are modal, so a test picks up the current modal window and dismisses it
 * before going on. File choices come from a prepared chooser, and links go to a stub program put
 * first in the search path.
 */
#include "app/viewmodels/MvlViewModel.h"
#include "editor/EditorTest.h"
#include "editor/about/AboutUI.h"
#include "editor/topbar/OutputControls.h"
#include "editor/topbar/TopBar.h"
#include "gui/components/ITagComponent.h"
#include "gui/layers/TextITag.h"
#include "gui/windows/CallOutWindow.h"
#include "gui/windows/DialogWindow.h"
#include "skin/dialogs/MessageDialogs.h"
#include "support/StubPrograms.h"
#include "support/UnansweredPipe.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using testing::ElementsAre;
using testing::Pair;
using testing::StartsWith;

namespace test
{
/** What the about window calls the machine that `uname` names. */
juce::String machineAsShown()
{
    juce::ChildProcess uname;
    // The output ends with a line break, which trim() removes so that the name can be found in the
    // table below.
    const auto machine = uname.start ("uname -m") ? uname.readAllProcessOutput().trim() : juce::String();
    // Reaped here, or a later test that counts this process's unreaped children would count it.
    uname.waitForProcessToFinish (5000);
    const std::map<juce::String, juce::String> names { { "x86_64", "x86-64" },
                                                       { "i686", "x86" },
                                                       { "aarch64", "ARM64" } };
    // A name missing from the table comes back unchanged: "x86_64" becomes "x86-64", while
    // "riscv64" stays "riscv64".
    const auto named = names.find (machine);
    return named != names.end() ? named->second : machine;
}

class TopBarTest : public EditorTest
{
protected:
    // Host indices of parameters, as taken by isOn(), automate() and setParamBool(). The toggles
    // at x = 957 and x = 1217 edit the first two.
    static constexpr int doubler = 2, roomSwitch = 8, roomAmount = 9;

    agui::Button_V2& button (const juce::String& title)
    {
        return find<agui::Button_V2> (find<TopBar> (*editor), title);
    }

    // Takes x in the editor's own coordinates, while at() gives screen positions for the mouse.
    // The cast to a reference throws if something other than a button lies there, so a moved
    // layout fails the test at once.
    agui::Button_V2& toggleAt (int x) { return dynamic_cast<agui::Button_V2&> (*editor->getComponentAt (x, 22)); }
    bool isOn (int hostIndex) const { return processor.getParam (hostIndex)->isOn(); }

    // Does not wait for the menu to go away, because many items open a box that is the next modal
    // window. The ids used below are 1 to load a preset, 2 to save one, 3 to initialize, 4 to save
    // the default, 5 for the settings, 6 for the manual and 7 for the about window.
    void chooseFromFileMenu (int id)
    {
        mouse::click (button ("File"));
        mouse::click (*awaitModal<agui::PopUpMenu>().findItem (id, false));
    }

    // Expects the clicked box to be the last one. Where a click brings up a further box,
    // awaitNoModal() would fail, so such a test must click the button itself.
    static void answer (const juce::String& caption)
    {
        mouse::click (find (awaitModal<agui::DialogWindow>(), caption));
        ASSERT_TRUE (awaitNoModal());
    }
};

TEST_F (TopBarTest, EachToggleEditsItsParameterInOneStepAndFollowsAutomationInNone)
{
    // Each pair holds the x position of a toggle and the host index of the parameter it must edit.
    for (const auto& [x, index] : { std::pair (603, 0), { 957, 2 }, { 1037, 5 }, { 1217, 8 }, { 1322, 3 } })
    {
        SCOPED_TRACE (index);
        auto& toggle = toggleAt (x);
        const auto wasOn = isOn (index);
        // Emptied in each round, so that the check below sees the gestures of this click alone.
        gestures.begun = gestures.ended = {};

        mouse::click (at (x, 22));
        EXPECT_EQ (isOn (index), !wasOn);
        EXPECT_EQ (toggle.getToggleState(), !wasOn);
        EXPECT_EQ (editor->getControlParameterIndex (toggle), index);
        EXPECT_THAT (gestures.begun, ElementsAre (Pair (index, 1)));
        // Equal maps mean that the one gesture begun was also ended, on the same parameter.
        EXPECT_EQ (gestures.ended, gestures.begun);

        // Puts the old value back as a host would. The toggle follows once messages are pumped,
        // and the next round starts from an untouched state.
        automate (index, wasOn ? 1.0f : 0.0f);
        EXPECT_TRUE (pumpUntil ([&, was = wasOn] { return toggle.getToggleState() == was; }));
    }

    // Five clicks give five steps. If automation were recorded too, there would be ten.
    EXPECT_EQ (undoAll(), 5);
}

TEST_F (TopBarTest, TheRoomKnobShowsZeroAndIsLockedWhileTheRoomIsOff)
{
    auto& knob = find<KnobWithLabel> (find<TopBar> (*editor)).getKnob();
    const auto amount = processor.getParam (roomAmount);

    // The parameter gets a value other than zero while the room is off, so that the knob's zero
    // can be told from the stored amount. Neither the drag nor the right click may get through:
    // the amount stays at 0.25 and no menu opens.
    automate (roomAmount, 0.25f);
    mouse::drag (at (1270, 24), { 0, -40 });
    mouse::click (at (1265, 20), mouse::Button::right);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_EQ (knob.getValue(), 0.0f);
    EXPECT_EQ (amount->getNormalised(), 0.25);

    // Switching the room on brings back the stored 0.25, and the same drag as before now raises
    // it.
    mouse::click (at (1217, 22));
    EXPECT_EQ (knob.getValue(), 0.25f);
    mouse::drag (at (1270, 24), { 0, -40 });
    EXPECT_GT (amount->getNormalised(), 0.4);

    // Only the display returns to zero. The dragged amount stays in the parameter, ready for the
    // room's next use.
    automate (roomSwitch, 0.0f);
    EXPECT_TRUE (pumpUntil ([&] { return knob.getValue() == 0.0f; }));
    EXPECT_GT (amount->getNormalised(), 0.4);
}

TEST_F (TopBarTest, TheVolumeCanBeTypedFromItsMenu)
{
    mouse::click (at (1470, 24), mouse::Button::right);
    mouse::click (*awaitModal<agui::PopUpMenu>().findItem (1, false));
    // Keys typed before the text field has the focus would go elsewhere, so the test waits for it.
    ASSERT_TRUE (
        pumpUntil ([] { return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()); }));

    keyboard::type ("-6.5");
    screenshot ("editor-volume");
    keyboard::press ("Return");
    EXPECT_TRUE (pumpUntil ([&] { return processor.canUndo(); }));
    EXPECT_NEAR (processor.getParam (masterGainParamIndex)->getValue(), -6.5, 1e-6);
}

TEST_F (TopBarTest, TheMeterShowsTheOutputInTheThemesColoursAndRange)
{
    auto& settings = processor.getSettings();
    auto& meter = find<OutputMeter> (*editor);

    // Walks the keys upwards from levelmeter5Colour to levelmeter0Colour, so it relies on their
    // being numbered in that order without gaps. With one colour for all of them, the pixel test
    // need not know which band it hits.
    for (int key = MvlSettings::levelmeter5Colour; key <= MvlSettings::levelmeter0Colour; ++key)
        settings.changeColour (key, 0xffff00ff, true);

    // Plays a new block at every call, so that the meter has a fresh level each time pumpUntil()
    // asks again. A peak of 0.03 is 20 * log10 (0.03), about -30.5 dB.
    const auto isLitAtCentre = [&]
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int i = 0; i < blockSize; ++i)
            for (int channel = 0; channel < 2; ++channel)
                block.setSample (channel, i, 0.03f * std::sin (juce::MathConstants<float>::twoPi * float (i) / 64.0f));

        processor.processBlock (block, midi);
        return snapshot (meter).getPixelAt (50, 2) == juce::Colours::magenta;
    };

    // About -30 dB lies above the middle of 90 dB, and below the middle of 40.
    settings.changeFloat (MvlSettings::levelmeterMinDb, -90.0f, true);
    // In a range of 90 dB the level stands 59.5 / 90, about 66 %, of the way up. In a range of 40
    // dB it is only 9.5 / 40, about 24 %, so the same pixel goes dark.
    EXPECT_TRUE (pumpUntil (isLitAtCentre));
    settings.changeFloat (MvlSettings::levelmeterMinDb, -40.0f, true);
    EXPECT_TRUE (pumpUntil (std::not_fn (isLitAtCentre)));
}

TEST_F (TopBarTest, AStateLoadedOnAHostThreadReachesTheTogglesOnTheMessageThread)
{
    // The state is taken with the doubler on, and then the doubler is switched off, so that
    // loading has a visible change to make.
    juce::MemoryBlock state;
    controller.setParamBool (doubler, true);
    processor.getStateInformation (state);
    controller.setParamBool (doubler, false);

    // The message thread is blocked in join() until the load returns, so a load that waited for
    // that thread would hang here. No messages have run by the next line, which is why the toggle
    // must still show the old value.
    std::thread ([&] { processor.setStateInformation (state.getData(), int (state.getSize())); }).join();
    EXPECT_FALSE (toggleAt (957).getToggleState());
    EXPECT_TRUE (pumpUntil ([&] { return toggleAt (957).getToggleState(); }));
}

TEST_F (TopBarTest, UndoRedoAndComparisonFollowTheHistory)
{
    // The buttons learn of the history through messages, so both states are awaited together
    // instead of being read once.
    const auto awaitEnabled = [this] (bool undo, bool redo)
    { return pumpUntil ([&] { return button ("Undo").isEnabled() == undo && button ("Redo").isEnabled() == redo; }); };

    EXPECT_TRUE (awaitEnabled (false, false));
    controller.setParamBool (doubler, true);
    EXPECT_TRUE (awaitEnabled (true, false));

    mouse::click (button ("Undo"));
    EXPECT_FALSE (isOn (doubler));
    EXPECT_TRUE (awaitEnabled (false, true));
    mouse::click (button ("Redo"));
    EXPECT_TRUE (isOn (doubler));

    // The other side still has the doubler off. Switching sides is itself a step in the history,
    // so the undo that follows leads back to A, where the doubler is on.
    mouse::click (button ("A/B"));
    EXPECT_FALSE (isOn (doubler));
    EXPECT_FALSE (button ("A/B").getToggleState());
    mouse::click (button ("Undo"));
    EXPECT_TRUE (pumpUntil ([&] { return button ("A/B").getToggleState(); }));

    // Copy carries A's settings over to B. The doubler is therefore on after the switch, where it
    // was off the first time.
    mouse::click (button ("Copy"));
    mouse::click (button ("A/B"));
    EXPECT_FALSE (processor.isStateA());
    EXPECT_TRUE (isOn (doubler));
}

TEST_F (TopBarTest, APresetIsSavedUnderItsExtensionReplacesNothingUnaskedAndLoadsAgain)
{
    const auto preset = data.file ("lead.mvl");
    preset.replaceWithText ("precious");
    controller.setParamBool (doubler, true);

    // The chosen name ends in .txt, but the preset goes to lead.mvl. That file exists already, so
    // the question about replacing it must come up for the corrected name.
    chooser.willChoose (data.file ("lead.txt"));
    chooseFromFileMenu (2);
    EXPECT_THAT (chooser.takeRequest().toStdString(),
                 StartsWith (data.dataFile ("presets").getFullPathName().toStdString()));
    answer ("Cancel");
    EXPECT_EQ (preset.loadFileAsString(), "precious");

    // No new choice is prepared, so this save relies on the answer given to the chooser above.
    chooseFromFileMenu (2);
    answer ("OK");
    controller.setParamBool (doubler, false);

    chooser.willChoose (preset);
    chooseFromFileMenu (1);
    EXPECT_TRUE (pumpUntil ([&] { return isOn (doubler); }));
    // The steps are switching the doubler on, switching it off and loading the preset. Saving adds
    // none.
    EXPECT_EQ (undoAll(), 3);

    // A path below an ordinary file cannot be created, so the write is sure to fail, whatever the
    // user's rights.
    chooser.willChoose (preset.getChildFile ("inside a file"));
    chooseFromFileMenu (2);
    EXPECT_EQ (awaitModal<juce::AlertWindow>().getName(), "Save Error");
    keyboard::press ("Return");
    EXPECT_TRUE (awaitNoModal());
}

TEST_F (TopBarTest, InitializeGoesToTheSavedDefaultOrElseToTheFactorys)
{
    // Saves a default that differs from the factory's in the doubler, then switches the doubler
    // off, so that the result tells which of the two was loaded.
    controller.setParamBool (doubler, true);
    chooseFromFileMenu (4);
    answer ("OK");
    controller.setParamBool (doubler, false);

    chooseFromFileMenu (3);
    answer ("Cancel");
    EXPECT_FALSE (isOn (doubler));

    chooseFromFileMenu (3);
    answer ("OK");
    EXPECT_TRUE (isOn (doubler));

    // Without the saved file the factory's settings apply, which have the doubler off.
    // Initializing can be undone like any other edit.
    MvlProcessor::getDefaultPresetFile().deleteFile();
    chooseFromFileMenu (3);
    answer ("OK");
    EXPECT_FALSE (isOn (doubler));
    processor.undo();
    EXPECT_TRUE (isOn (doubler));
}

TEST_F (TopBarTest, APresetThatCannotBeReadIsNamedInTheEditorsOwnBoxAndChangesNothing)
{
    const auto good = data.file ("good.mvl"), damaged = data.file ("damaged.mvl"), text = data.file ("notes.mvl"),
               response = data.file ("response.mvl");
    ASSERT_TRUE (processor.savePresetFile (good));
    juce::MemoryBlock image;
    good.loadFileAsData (image);

    // Every byte inverted, as in a file that a copy garbled.
    for (auto& byte : image)
        byte = (char) ~byte;
    damaged.replaceWithData (image.getData(), image.getSize());
    text.replaceWithText ("Marshall, SM57 on the cap edge");
    // Well formed as a DumpObj file, but with an impulse response in it instead of a preset, so
    // that reading the container alone is not enough to accept it.
    dsp1d::DumpObj cwav;
    cwav.setFloatBuffer ("ir", dsp1d::ABuffer<float> (1, 64));
    cwav.setDouble ("fs", 48000.0);
    cwav.saveToFile (response);

    // Opening a pipe without a writer would wait for one.
    const UnansweredPipe pipe (data.file ("pipe.mvl"));

    // Moves one parameter off its default and makes one undo step, so that a partial load or a
    // reset would show in the values, and an extra step in the count.
    controller.setParamBool (doubler, true);
    const auto params = [this]
    {
        std::vector<double> values;
        for (const auto& param : processor.getParams())
            values.push_back (param->getNormalised());
        return values;
    };
    const auto before = params();

    for (const auto& file : { damaged, text, response, pipe.file })
    {
        chooser.willChoose (file);
        chooseFromFileMenu (1);
        auto& box = awaitModal<agui::DialogWindow>();
        const auto& message = find<DialogTitleWindow::TextContent> (box);
        EXPECT_EQ (message.getName(), "Preset Loading Failure");
        EXPECT_TRUE (message.getLines().contains ("The file \"" + file.getFullPathName() + "\""))
            << message.getLines().joinIntoString ("\n");
        answer ("OK");
        EXPECT_EQ (params(), before) << file.getFileName();
        // One step is the doubler's alone, so the failed load recorded nothing. Counting the steps
        // also undoes them, hence the doubler is switched on again for the next file.
        EXPECT_EQ (undoAll(), 1) << file.getFileName();
        controller.setParamBool (doubler, true);
    }
    EXPECT_FALSE (pipe.wasWaitedFor());

    // Initialize reads the saved default the same way.
    damaged.copyFileTo (MvlProcessor::getDefaultPresetFile());
    chooseFromFileMenu (3);
    // answer() would not do here: the failure box follows the confirmation, so a modal window
    // remains after the click.
    mouse::click (find (awaitModal<agui::DialogWindow>(), "OK"));
    // The confirmation may still be the modal window when this is first asked, or there may be
    // none, so each lookup allows for finding nothing.
    const auto failureShown = []
    {
        const auto* box = dynamic_cast<agui::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        const auto messages = box != nullptr ? findAll<DialogTitleWindow::TextContent> (*box)
                                             : std::vector<DialogTitleWindow::TextContent*>();
        return !messages.empty() && messages[0]->getName() == "Preset Loading Failure";
    };
    EXPECT_TRUE (pumpUntil (failureShown));
    answer ("OK");
    EXPECT_EQ (params(), before);
}

TEST_F (TopBarTest, ASecondClickClosesTheFileMenu)
{
    mouse::click (at (230, 20));
    EXPECT_EQ (awaitModal<agui::PopUpMenu>().getScreenPosition(), at (224, 34));
    screenshot ("editor-file-menu");

    // Another point of the same button, outside the menu. The pause gives a menu that the click
    // had wrongly opened again the time to appear.
    mouse::click (at (246, 20));
    pumpFor (std::chrono::milliseconds (300));
    EXPECT_TRUE (awaitNoModal());
}

TEST_F (TopBarTest, TheManualAndTheLinkOfTheAboutWindowOpenInTheBrowser)
{
    // The mouse is driven by a real program, which must still be found.
    const std::string realPath = std::getenv ("PATH");
    // The real path is copied beforehand because this object changes PATH. The line below appends
    // the copy, so the stub of xdg-open is found first and the mouse program after it.
    const StubPrograms programs;
    const ScopedEnvironment stubsFirst { "PATH", std::getenv ("PATH") + (":" + realPath) };
    programs.add ("xdg-open");

    chooseFromFileMenu (6);
    const auto manual = programs.takeArguments ("xdg-open");
    EXPECT_THAT (manual, ElementsAre (StartsWith ("http")));
    ASSERT_TRUE (awaitNoModal());

    chooseFromFileMenu (7);
    auto& about = awaitModal<agui::DialogWindow>();
    juce::StringArray texts;

    for (auto* text : findAll<agui::ITagComponent<agui::TextITag>> (about))
        texts.add (text->getTextImage().getText());

    EXPECT_TRUE (texts.contains (machineAsShown())) << texts.joinIntoString (", ");
    mouse::click (find (about, "Lindqvarnsoft on the web"));
    const auto makerPage = programs.takeArguments ("xdg-open");
    EXPECT_THAT (makerPage, ElementsAre (StartsWith ("http")));
    // Guards against both items opening the same address.
    EXPECT_NE (makerPage, manual);
}

namespace
{
/** The children of this process that have ended and that nobody has reaped. */
int unreapedChildren()
{
    int count = 0;

    // Entries without a readable stat file, and processes that end while the list is read, give no
    // line and are skipped.
    for (const auto& entry : std::filesystem::directory_iterator ("/proc"))
    {
        std::ifstream stat (entry.path() / "stat");
        std::string line;

        if (!std::getline (stat, line) || line.rfind (')') == std::string::npos)
            continue;

        // After the name in brackets: the state, then the parent's number.
        std::istringstream fields (line.substr (line.rfind (')') + 1));
        char state = 0;
        int parent = 0;
        fields >> state >> parent;
        count += parent == ::getpid() && state == 'Z' ? 1 : 0;
    }

    return count;
}
} // namespace

TEST_F (TopBarTest, ALinkThatNothingOpensSaysWhereItPointsAndNoOpenerIsLeft)
{
    // What other tests of this process started and left unreaped is not the openers' to answer for.
    const auto leftBefore = unreapedChildren();
    const std::string realPath = std::getenv ("PATH");
    const StubPrograms programs;
    const ScopedEnvironment stubsFirst { "PATH", std::getenv ("PATH") + (":" + realPath) };
    constexpr int noProgramFound = 3;

    // The stub now reports failure through its exit code, which must bring up a box that contains
    // the very address it was given.
    programs.add ("xdg-open", noProgramFound);
    chooseFromFileMenu (6);
    const auto address = programs.takeArguments ("xdg-open");
    ASSERT_THAT (address, ElementsAre (StartsWith ("http")));
    auto& message = awaitModal<agui::DialogWindow>();
    EXPECT_EQ (message.getName(), "Link Not Opened");
    EXPECT_TRUE (find<DialogTitleWindow::TextContent> (message).getLines().contains (address[0]));
    keyboard::press ("Return");
    ASSERT_TRUE (awaitNoModal());

    // Replaces the failing stub with one that succeeds, so the following clicks must open the same
    // address without a box.
    programs.add ("xdg-open");
    for (int click = 0; click < 3; ++click)
    {
        chooseFromFileMenu (6);
        EXPECT_THAT (programs.takeArguments ("xdg-open"), ElementsAre (address[0]));
    }

    // The openers are reaped some time after they end, so the count is awaited. The further 200 ms
    // let a late failure box show itself before the check that none is open.
    EXPECT_TRUE (pumpUntil ([&] { return unreapedChildren() == leftBefore; }, std::chrono::seconds (5)));
    pumpFor (std::chrono::milliseconds (200));
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (TopBarTest, WhateverIsOpenClosesWithTheEditor)
{
    // The safe pointer turns null when its component is deleted, so this waits for real
    // destruction and not merely for hiding. The editor is then opened again for the next case.
    const auto expectClosing = [this] (juce::Component::SafePointer<juce::Component> opened)
    {
        closeEditor();
        EXPECT_TRUE (pumpUntil ([&] { return opened == nullptr; }));
        openEditor();
    };

    mouse::click (button ("About"));
    auto& about = awaitModal<agui::DialogWindow>();
    EXPECT_EQ (about.getLocalBounds(), juce::Rectangle (960, 366));
    EXPECT_EQ (productui::ProductImages::instance().aboutBackground->getNaturalSize(), (agui::ITag::Size { 960, 334 }));
    screenshot ("editor-about");
    expectClosing (&about);

    mouse::click (button ("Export"));
    expectClosing (&awaitModal<agui::CallOutWindow>());

    mouse::click (button ("File"));
    expectClosing (&awaitModal<agui::PopUpMenu>());

    chooseFromFileMenu (5);
    auto& settings = awaitModal<agui::DialogWindow>();
    EXPECT_EQ (settings.getName(), "Settings");
    expectClosing (&settings);

    // Closing the editor must not count as agreeing to initialize: no undo step may appear.
    chooseFromFileMenu (3);
    expectClosing (&awaitModal<agui::DialogWindow>());
    EXPECT_FALSE (processor.canUndo());
}
} // namespace test
