/*
 * Sets up a prepared processor with an editor in a window, and gives the tests helpers for sample
 * files, automation, undo counting and screenshots. Opening closes any earlier editor first, so a
 * test can reopen it at will.
 */
#include "editor/EditorTest.h"

#include "framework/wav/WavFile.h"

using namespace std::chrono_literals;

namespace test
{
EditorTest::EditorTest()
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.addListener (&gestures);
    openEditor();
}

EditorTest::~EditorTest()
{
    // The listener stays until the editor is gone, so gestures that end on closing are still
    // recorded.
    closeEditor();
    processor.removeListener (&gestures);
}

void EditorTest::openEditor()
{
    closeEditor();
    editor.reset (dynamic_cast<MvlUI*> (processor.createEditorIfNeeded()));
    window = std::make_unique<TestWindow> (*editor, juce::Point (100, 100));
}

bool EditorTest::editorPaintsOn()
{
    if (paintCounter.getParentComponent() != editor.get())
    {
        editor->addAndMakeVisible (paintCounter);
        paintCounter.setBounds (0, 0, 10, 10);
    }

    const int paintsBefore = paintCounter.paintings;
    paintCounter.repaint();
    return pumpUntil ([&] { return paintCounter.paintings > paintsBefore; });
}

void EditorTest::closeEditor()
{
    deleteEditor();
    pumpMessages();
}

// Handles no messages, so a test can check the state directly after deletion; closeEditor pumps
// them as well.
void EditorTest::deleteEditor()
{
    if (editor != nullptr)
    {
        // The counter belongs to the fixture and outlives the editor, so it is detached first.
        editor->removeChildComponent (&paintCounter);
        processor.editorBeingDeleted (editor.get());
    }

    editor.reset();
    window.reset();
}

juce::File EditorTest::writeIr (const juce::String& name) const
{
    constexpr int length = 4096;

    // Seeded by the name: the same name always gives the same samples.
    juce::Random random (name.hashCode64());
    dsp1d::ABuffer<float> samples (2, length);

    for (int channel = 0; channel < samples.rows(); ++channel)
    {
        auto noise = 0.0f;

        for (int i = 0; i < length; ++i)
        {
            // Moves 30 % of the way to a random target between -1 and 1, which dulls the noise and
            // keeps it within that range.
            noise += 0.3f * (2.0f * random.nextFloat() - 1.0f - noise);
            samples[channel][i] = noise * std::exp (-0.004f * float (i));
        }
    }

    const auto file = data.file ("IRs/" + name);
    dsp1d::writeWavFile (file, std::as_const (samples).view(), sampleRate, 24);
    return file;
}

void EditorTest::automate (int hostIndex, float normalised)
{
    // A value that follows one of the plug-in's own too closely counts as its echo.
    pumpFor (60ms);
    processor.getParameters()[hostIndex]->setValue (normalised);
}

// Empties the undo history as it counts, so a second call returns 0.
int EditorTest::undoAll()
{
    int numSteps = 0;

    while (processor.undo())
        ++numSteps;

    return numSteps;
}

juce::Image EditorTest::screenshot (const juce::String& name)
{
    pumpFor (300ms);
    // The screen counts physical pixels, of which a scaled editor covers more than its own size.
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    const auto image = captureScreen ((editor->getScreenBounds().toFloat() * scale).toNearestInt());
    saveScreenshot (image, name);
    return image;
}
} // namespace test
