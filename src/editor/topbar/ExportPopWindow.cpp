/*
 * Renders the processor's impulse response to a WAV file and can follow it with a preset. Guts
 * holds the controls, whose choices live in the settings: a control writes its key, and a key
 * change brings all the controls up to date. onExport asks for a file and passes it to
 * exportChosen, which calls writeResponse, remembers the folder, reports success and calls
 * onExportFinished. The preset is dealt with only after the success message has been answered. A
 * failed write ends the run with a warning.
 */
#include "editor/topbar/ExportPopWindow.h"

#include "app/viewmodels/MvlViewModel.h"
#include "core/files/AppData.h"
#include "editor/topbar/PresetFiles.h"
#include "framework/wav/WavFile.h"
#include "gui/buttons/ITagButton.h"
#include "gui/buttons/TextSwitchButton.h"
#include "gui/labels/FreeTypeLabel.h"
#include "gui/menus/ComboBox.h"
#include "skin/SkinResources.h"
#include "skin/dialogs/FileChoosers.h"
#include "skin/dialogs/MessageDialogs.h"

namespace
{
constexpr auto folderFileName = "export_dir.txt";
// projectRate is no real rate but a mark for following the processor's prepared rate;
// getSampleRate resolves it.
constexpr int projectRate = 0, fallbackRate = 44100;

/** A row with a choice of numbers. Its setting holds the place of the chosen one, and its item's id is one more. */
struct Option
{
    // A setting may hold a place outside the list. For the bit depth, place 0 gives 16 and place 2
    // gives 32, while 3 or -1 gives the fallback, 24.
    int valueIn (const MvlSettings& settings) const
    {
        const auto place = settings.getInt (key);
        return juce::isPositiveAndBelow (place, values.size()) ? values[size_t (place)] : fallback;
    }

    const char* caption;
    MvlSettings::Key key;
    std::span<const int> values;
    int fallback;
    juce::String (*toText) (int) = [] (int value) { return juce::String (value); };
};

// The settings store places in these lists, not the numbers, so reordering or inserting an entry
// changes what a stored setting means.
constexpr int rates[] { projectRate, 44100, 48000, 88200, 96000, 192000 };
constexpr int lengths[] { 1024, 2048, 4096, 8192, 16384, 32768 };
constexpr int channelCounts[] { 1, 2 };
constexpr int bitDepths[] { 16, 24, 32 };

constexpr Option rateOption { "Sample Rate:", MvlSettings::exportFs, rates, fallbackRate, [] (int rate) {
                                 return rate == projectRate ? juce::String ("Same as Project") : juce::String (rate);
                             } };
constexpr Option lengthOption { "IR Length:", MvlSettings::exportIrSize, lengths, 16384 };
constexpr Option channelsOption { "Channels:", MvlSettings::exportChannel, channelCounts, 2,
                                  [] (int count) { return juce::String (count == 1 ? "Mono" : "Stereo"); } };
constexpr Option depthOption { "Bit Depth:", MvlSettings::exportBitDepth, bitDepths, 24 };
// The rows appear in this order from the top, and the arrays of captions and boxes take their
// sizes from it.
constexpr std::array options { rateOption, lengthOption, channelsOption, depthOption };

dsp1d::ABuffer<float> toFloat (const dsp1d::ABuffer<double>& source)
{
    dsp1d::ABuffer<float> result (source.rows(), source.length());

    for (int row = 0; row < source.rows(); ++row)
        std::transform (source.row (row), source.row (row) + source.length(), result.row (row),
                        [] (double sample) { return float (sample); });

    return result;
}

/** A rectangle with bevelled corners and an arrow that points up from the middle of its top edge. */
juce::Path makeBubble (juce::Rectangle<float> outline)
{
    constexpr float arrow = 8.0f, bevel = 2.0f;

    const auto middle = outline.getCentreX(), left = outline.getX(), right = outline.getRight();
    const auto top = outline.getY() + arrow, bottom = outline.getBottom();
    // Clockwise from the arrow's right foot to its left one. The tip is the path's start, and
    // closing the path draws the arrow's left side.
    const juce::Point<float> corners[] { { middle + arrow, top },   { right - bevel, top },    { right, top + bevel },
                                         { right, bottom - bevel }, { right - bevel, bottom }, { left + bevel, bottom },
                                         { left, bottom - bevel },  { left, top + bevel },     { left + bevel, top },
                                         { middle - arrow, top } };
    juce::Path path;
    path.startNewSubPath (middle, outline.getY());

    for (const auto corner : corners)
        path.lineTo (corner);

    path.closeSubPath();
    return path;
}
} // namespace

struct ExportPopWindow::Guts : unst::SettingsBase::Listener
{
    Guts (ExportPopWindow& owner, MvlViewModel& viewModel)
        : window (owner), processor (viewModel.getProcessor()), settings (viewModel.getSettings())
    {
        for (size_t row = 0; row < options.size(); ++row)
        {
            addCaption (captions[row], options[row].caption);
            addBox (boxes[row], options[row]);
        }

        addCaption (captions.back(), "Save Preset:");
        addPresetSwitch();

        exportButton.setTitle ("Export IR");
        exportButton.setITag (SkinResources::instance().makeExportTextStyle());
        exportButton.setBackground (SkinResources::instance().makeButtonBackground ({ 0, 2, 2, 0 }));
        exportButton.onClick = [this] { window.onExport(); };
        window.addAndMakeVisible (exportButton);

        // The controls show no setting yet, and the listeners only bring later changes.
        showSettings();
    }

    void addCaption (agui::FreeTypeLabel& caption, const char* text)
    {
        caption.setText (text);
        caption.setTextColour (juce::Colours::white);
        caption.setJustification (agui::TextJustification::right);
        window.addAndMakeVisible (caption);
    }

    void addBox (agui::ComboBox& box, const Option& option)
    {
        int id = 0;

        for (const auto value : option.values)
            box.addItem (++id, option.toText (value));

        box.setTitle (option.caption);
        box.setArrow (true);
        // Ids start at 1 and places at 0: choosing 48000, the third rate, gives id 3 and stores 2.
        box.onChange = [this, &box, key = option.key] { settings.changeInt (key, box.getSelectedId() - 1, true); };
        settings.addListenerForKey (this, option.key);
        window.addAndMakeVisible (box);
    }

    void addPresetSwitch()
    {
        const juce::Colour normal (0xff141414), lit (0xff282828);

        presetSwitch.setShapeColour (juce::Colour (0xff2e2e2e));
        presetSwitch.setStateColours (normal, lit, lit, normal, lit, lit);
        presetSwitch.onValueChange = [this] (bool on) { settings.setExportSaveState (on, true); };
        settings.addListenerForKey (this, MvlSettings::exportSaveState);
        window.addAndMakeVisible (presetSwitch);
    }

    void keyChanged (int) override { showSettings(); }

    void showSettings()
    {
        for (size_t row = 0; row < options.size(); ++row)
        {
            const auto place = settings.getInt (options[row].key);
            const auto isListed = juce::isPositiveAndBelow (place, options[row].values.size());
            // A place outside the list leaves the box without a selection, while valueIn uses the
            // fallback. Not notifying keeps onChange from writing the setting back.
            boxes[row].setSelectedId (isListed ? place + 1 : agui::ComboBox::noSelection, juce::dontSendNotification);
        }

        presetSwitch.setToggleState (settings.getBool (MvlSettings::exportSaveState), false);
    }

    float getSampleRate() const
    {
        if (const auto rate = rateOption.valueIn (settings); rate != projectRate)
            return float (rate);

        // Reached when the project's rate is chosen. If the prepared rate is not above 0, 44100 is
        // used, so that the renderer is not asked for a rate of 0.
        return processor.getPreparedSampleRate() > 0.0f ? processor.getPreparedSampleRate() : float (fallbackRate);
    }

    dsp1d::ABuffer<double> render (float sampleRate)
    {
        processor.suspendProcessing (true);
        // Processing resumes on leaving render, even by an exception, and so before the samples
        // are converted and written.
        const juce::ScopeGuard resume { [this] { processor.suspendProcessing (false); } };

        return processor.renderImpulseResponse (sampleRate, lengthOption.valueIn (settings),
                                                channelsOption.valueIn (settings));
    }

    bool writeResponse (const juce::File& file)
    try
    {
        // Read once, so that the rate rendered at and the rate given to the file cannot differ.
        const auto sampleRate = getSampleRate();
        const auto samples = toFloat (render (sampleRate));
        dsp1d::writeWavFile (file, samples.view(), sampleRate, depthOption.valueIn (settings));
        return true;
    }
    catch (...)
    {
        // Anything thrown by the rendering, the conversion or the writing ends here, and the
        // caller sees only false.
        return false;
    }

    ExportPopWindow& window;
    MvlProcessor& processor;
    MvlSettings& settings;

    // One more than the boxes, for the preset switch's caption.
    std::array<agui::FreeTypeLabel, options.size() + 1> captions;
    std::array<agui::ComboBox, options.size()> boxes;
    agui::TextSwitchButton presetSwitch { "off", "on" };
    agui::ITagButton exportButton;

    TitledSaveChooser chooser { "Export", ".wav", agui::SaveChooser::OtherExtension::keep };
    TitledSaveChooser presetNamer { {}, ".mvl", agui::SaveChooser::OtherExtension::replace };
};

ExportPopWindow::ExportPopWindow (MvlViewModel& viewModel) : guts (std::make_unique<Guts> (*this, viewModel))
{
    // The width is margin 8, caption 90, margin 8, control 120 and margin 8; the height is the
    // button's lower edge at 176 plus a margin. A change to the numbers in resized has to be
    // matched here.
    setSize (234, 184);
}

// Defined here because the unique_ptr must see the whole of Guts to delete it.
ExportPopWindow::~ExportPopWindow() = default;

void ExportPopWindow::onExport()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto lastFolder = readRememberedFolder (folderFileName, home);

    // The remembered folder may be gone, on an unplugged drive for example; the chooser then opens
    // in the home folder.
    guts->chooser.launch (lastFolder.exists() ? lastFolder : home, dialogOwner,
                          [this] (const juce::File& file) { exportChosen (file); });
}

void ExportPopWindow::exportChosen (const juce::File& file)
{
    // Asked before the write, since the write may create the file. It only picks the wording of
    // the warning.
    const auto existed = file.existsAsFile();

    if (!guts->writeResponse (file))
        return unst::showWarningBox ("Export Error", existed ? "An error occurred while replacing the file."
                                                             : "An error occurred while creating the file.");

    basekit::writeAppDataTextFile (basekit::marnivaultProductNumber, folderFileName,
                                   file.getParentDirectory().getFullPathName());

    // The question about a preset beside the file comes once this has been read: two dialogs at once could stack the
    // wrong way round.
    const auto saveState = [window = SafePointer (this), file] (int)
    {
        // The window may have been deleted by the time the message is answered, hence the
        // SafePointer and the copied file. The setting is read only now, so a switch changed in
        // the meantime counts.
        if (window != nullptr && window->guts->settings.getBool (MvlSettings::exportSaveState))
            window->guts->presetNamer.accept (file, window->dialogOwner,
                                              [window] (const juce::File& preset)
                                              {
                                                  // Choosing the preset's name can outlast the window
                                                  // too, so the pointer is tested again.
                                                  if (window != nullptr)
                                                      savePresetOrWarn (window->guts->processor, preset);
                                              });
    };

    showMessageDialog ("IR Exported",
                       "\"" + file.getFileName() + "\" was written to\n" + file.getParentDirectory().getFullPathName(),
                       dialogOwner, saveState);
    agui::callIfSet (onExportFinished);
}

void ExportPopWindow::paint (juce::Graphics& g)
{
    // Without a compositor nothing shows through beside the arrow, so the editor's ground is painted there.
    if (!juce::Desktop::canUseSemiTransparentWindows())
        g.fillAll (juce::Colour (SkinResources::windowColour));

    // Half a pixel in, so that the one-pixel outline falls on whole pixels and is not cut off at
    // the edges.
    const auto bubble = makeBubble (getLocalBounds().toFloat().reduced (0.5f));

    g.setColour (juce::Colour (0xff151717));
    g.fillPath (bubble);
    g.setColour (juce::Colour (0xff212323));
    g.strokePath (bubble, juce::PathStrokeType (1.0f));
}

void ExportPopWindow::resized()
{
    constexpr int margin = 8, firstRowY = 16, rowPitch = 28, rowHeight = 20, captionWidth = 90, controlWidth = 120;

    // The rows start at y 16, 44, 72, 100 and 128, and the button, as a sixth row, at 156.
    const auto rowY = [] (size_t row) { return firstRowY + rowPitch * int (row); };

    for (size_t row = 0; row < guts->captions.size(); ++row)
    {
        // The cast gives both branches one type. Row 4, past the four boxes, takes the switch.
        auto& control =
            row < guts->boxes.size() ? static_cast<juce::Component&> (guts->boxes[row]) : guts->presetSwitch;

        guts->captions[row].setBounds (margin, rowY (row), captionWidth, rowHeight);
        control.setBounds (captionWidth + 2 * margin, rowY (row), controlWidth, rowHeight);
    }

    guts->exportButton.setBounds (getWidth() - margin - captionWidth, rowY (guts->captions.size()), captionWidth,
                                  rowHeight);
}
