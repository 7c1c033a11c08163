#pragma once

#include "editor/MvlUI.h"
#include "processor/HostParams.h"
#include "processor/MvlController.h"
#include "processor/MvlProcessor.h"
#include "support/ComponentSearch.h"
#include "support/InputDriver.h"
#include "support/MessagePump.h"
#include "support/PaintCounter.h"
#include "support/Screenshots.h"
#include "support/ScriptedChooser.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

namespace test
{
/** A prepared processor with its real editor in a window, and an empty data folder. */
class EditorTest : public testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    /** The change gestures that the host has seen, by host index. */
    struct Gestures : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }

        std::map<int, int> begun, ended;
    };

    EditorTest();
    ~EditorTest() override;

    /** The editor is open when a test begins. Opening it again closes it first. */
    void openEditor();
    void closeEditor();
    /** Deletes the editor as a host does, with no message delivered afterwards. */
    void deleteEditor();

    /** The screen position of a point in the editor. */
    juce::Point<int> at (int x, int y) const { return pointIn (*editor, x, y); }

    /** Writes a short, decaying stereo IR whose sound depends on its name, which may include folders. */
    juce::File writeIr (const juce::String& name) const;

    /** Sets a parameter as a host's automation does. The editor follows a little later. */
    void automate (int hostIndex, float normalised);

    /** Undoes everything, and says how many steps that took. */
    int undoAll();

    /** Saves what the screen shows at the editor's place, dialogs included, as screenshots/NAME.png. */
    juce::Image screenshot (const juce::String& name);

    /** Whether the message thread goes on painting: a small component on the editor paints again when asked. */
    bool editorPaintsOn();

    TemporaryDataFolder data;
    const ScriptedChooser chooser; ///< answers every file dialog
    Gestures gestures;
    MvlProcessor processor { [] (MvlProcessor& edited) { return std::make_unique<MvlUI> (edited); } };
    MvlController& controller = processor.getController();
    std::unique_ptr<MvlUI> editor;
    std::unique_ptr<TestWindow> window;

private:
    PaintCounter paintCounter;
};
} // namespace test
