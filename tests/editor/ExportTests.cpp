/*
 * Exports the processor's IR and judges the result by the file on disk, the dialogs that appear
 * and what is left in the data folder. Some tests open the bubble with the mouse, while others
 * build one straight on the view model and hand it a file, which skips the file dialog. A
 * successful export leaves a message open until `confirmation` closes it, so that call has to come
 * before the next click. The format is read by the external soxi program, and the samples are read
 * back separately.
 */
#include "app/viewmodels/MvlViewModel.h"
#include "editor/EditorTest.h"
#include "editor/topbar/ExportPopWindow.h"
#include "framework/wav/WavFile.h"
#include "gui/buttons/TextSwitchButton.h"
#include "gui/menus/ComboBox.h"
#include "gui/windows/CallOutWindow.h"
#include "gui/windows/DialogWindow.h"
#include "skin/dialogs/MessageDialogs.h"

namespace test
{
class Export : public EditorTest
{
protected:
    // The bubble belongs to the modal call-out window, so the reference is good only while that
    // window is open.
    ExportPopWindow& openBubble()
    {
        mouse::click (at (279, 22));
        return find<ExportPopWindow> (awaitModal<agui::CallOutWindow>());
    }

    /** Rate, length, channels and bits, as another program reads them. */
    static juce::String formatOf (const juce::File& file)
    {
        juce::StringArray facts;

        // Each run asks soxi one question, so the order of the options is the order of the facts,
        // as in "48000 1024 2 24".
        for (const auto* option : { "-r", "-s", "-c", "-b" })
        {
            juce::ChildProcess soxi;
            soxi.start ({ "soxi", option, file.getFullPathName() }, juce::ChildProcess::wantStdOut);
            facts.add (soxi.readAllProcessOutput().trim());
        }

        return facts.joinIntoString (" ");
    }

    /** The lines of the message that says where the file was written, which it closes. What comes after it has come
        by then. */
    static juce::StringArray confirmation()
    {
        // Return deletes the dialog, so the safe pointer turning null is the sign that it has
        // gone. The lines are copied out before that.
        const juce::Component::SafePointer message (&awaitModal<agui::DialogWindow>());
        EXPECT_EQ (message->getName(), "IR Exported");
        const auto lines = find<DialogTitleWindow::TextContent> (*message).getLines();
        keyboard::press ("Return");
        EXPECT_TRUE (pumpUntil ([&] { return message == nullptr; }));
        pumpFor (std::chrono::milliseconds (100));
        return lines;
    }

    MvlSettings& settings = processor.getSettings();
    const juce::File target = data.file ("Out/cab.wav");
};

TEST_F (Export, TheBypassedRoadIsAnImpulseInTheChosenFormat)
{
    // Bypassing makes the expected samples known beforehand: a one, then zeros.
    controller.setParamBool (bypassParamIndex, true);
    mouse::click (at (170, 22));
    auto& bubble = openBubble();

    // These choices must come out as 48000 Hz, 1024 samples and 2 channels in the check of the
    // format below.
    for (const auto& [caption, id] : { std::pair ("Sample Rate:", 3), { "IR Length:", 1 }, { "Channels:", 2 } })
    {
        mouse::click (find (bubble, caption));
        mouse::click (*awaitModal<agui::PopUpMenu>().findItem (id, false));
    }

    // Nothing hides it, not even the OpenGL window of the EQ view.
    EXPECT_EQ (bubble.getScreenBounds(), juce::Rectangle (234, 184) + at (162, 44));
    const auto shown = [&] { return captureScreen (juce::Rectangle (1, 1) + at (170, 220)).getPixelAt (0, 0); };
    EXPECT_TRUE (pumpUntil ([&] { return shown() == juce::Colour (0xff151717); }))
        << "the screen shows " << shown().toDisplayString (true);
    screenshot ("editor-export");

    // The name is given without an extension, and the file must still be written as cab.wav.
    chooser.willChoose (data.file ("Out/cab"));
    mouse::click (find (bubble, "Export IR"));
    EXPECT_EQ (confirmation(),
               (juce::StringArray { "\"cab.wav\" was written to", target.getParentDirectory().getFullPathName() }));
    ASSERT_TRUE (awaitNoModal());

    EXPECT_EQ (formatOf (target), "48000 1024 2 24");
    const auto samples = dsp1d::readWavFile (target);

    // One step of 24-bit audio is about 1.2e-7, so the tolerance leaves room for rounding.
    for (int channel = 0; channel < samples.rows(); ++channel)
        for (int i = 0; i < samples.length(); ++i)
            ASSERT_NEAR (samples[channel][i], i == 0 ? 1.0f : 0.0f, 1e-6f);

    EXPECT_FALSE (processor.isSuspended());
    EXPECT_FALSE (target.withFileExtension ("mvl").exists());
    EXPECT_EQ (data.dataFile ("export_dir.txt").loadFileAsString(), data.file ("Out").getFullPathName());
}

TEST_F (Export, DefaultsFollowTheProjectAndUnknownOptionsFallBack)
{
    ExportPopWindow bubble (processor.getViewModel());
    // The rate changes after the bubble was built, so the expected 88200 shows that it is read at
    // the time of the export.
    processor.prepareToPlay (88200.0, blockSize);
    bubble.exportChosen (target);
    confirmation();
    EXPECT_EQ (formatOf (target), "88200 16384 1 24");

    // This relies on the export keys being consecutive numbers. No option has the largest int as
    // its value.
    for (int key = MvlSettings::exportFs; key <= MvlSettings::exportBitDepth; ++key)
        settings.changeInt (key, std::numeric_limits<int>::max(), true);

    bubble.exportChosen (target);
    confirmation();
    EXPECT_EQ (formatOf (target), "44100 16384 2 24");
    EXPECT_EQ (find<agui::ComboBox> (bubble).getSelectedId(), agui::ComboBox::noSelection);

    settings.resetAll (true);
    EXPECT_EQ (find<agui::ComboBox> (bubble).getSelectedId(), 1);
}

TEST_F (Export, ThePresetBesideTheFileReplacesNothingUnasked)
{
    const auto preset = target.withFileExtension ("mvl");
    auto& bubble = openBubble();
    mouse::click (find<agui::TextSwitchButton> (bubble));
    bubble.exportChosen (target);
    EXPECT_EQ (confirmation()[0], "\"cab.wav\" was written to");
    EXPECT_TRUE (processor.loadPresetFile (preset, false));

    // The text takes the place of the preset, so that any overwriting shows. The second dialog,
    // after the confirmation, is the question about replacing it.
    preset.replaceWithText ("precious");
    openBubble().exportChosen (target);
    confirmation();
    mouse::click (find (awaitModal<agui::DialogWindow>(), "Cancel"));
    ASSERT_TRUE (awaitNoModal());
    EXPECT_EQ (preset.loadFileAsString(), "precious");
}

TEST_F (Export, AFailureIsReportedAndFinishesNothing)
{
    ExportPopWindow bubble (processor.getViewModel());
    bubble.onExportFinished = [] { FAIL(); };
    // `create` makes a plain file called Out, so the folder that the target needs cannot exist and
    // writing fails.
    data.file ("Out").create();

    bubble.exportChosen (target);
    auto& warning = awaitModal<juce::AlertWindow>();
    EXPECT_EQ (warning.getName(), "Export Error");
    EXPECT_FALSE (data.dataFile ("export_dir.txt").exists());
    EXPECT_FALSE (processor.isSuspended());

    warning.exitModalState (0);
    EXPECT_TRUE (awaitNoModal());
}
} // namespace test
