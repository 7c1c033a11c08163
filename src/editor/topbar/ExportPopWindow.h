#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MvlViewModel;

/** The speech bubble from which the whole road is exported as an impulse response. Its options are settings.

    The export silences the audio and blocks the editor while it renders. Message thread only.
*/
class ExportPopWindow : public juce::Component
{
public:
    explicit ExportPopWindow (MvlViewModel& viewModel);
    ~ExportPopWindow() override;

    /** Asks for a file, and exports to it. */
    void onExport();

    /** Renders and writes the file, and if wanted a preset beside it. The user is told of a failure. */
    void exportChosen (const juce::File& file);

    /** Called once the file has been written. */
    std::function<void()> onExportFinished;

    /** What questions are centred over. The bubble itself may have closed by the time they are asked. */
    SafePointer<juce::Component> dialogOwner;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Guts;

    const std::unique_ptr<Guts> guts;
};
