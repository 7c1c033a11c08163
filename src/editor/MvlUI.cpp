#include "editor/MvlUI.h"

#include "app/settings/MvlSettings.h"
#include "browser/settings/SettingsPanel.h"
#include "editor/root/FixedSizeWindow.h"
#include "editor/root/MaximizerHolder.h"
#include "processor/MvlController.h"
#include "processor/MvlProcessor.h"
#include "skin/SkinResources.h"
#include "skin/UiScale.h"
#include "skin/dialogs/FileChoosers.h"

#include <algorithm>

namespace
{
float largestScale = 0.0f;

juce::File orLastIrFolder (const juce::File& start)
{
    return start != juce::File() ? start : readRememberedFolder (MvlController::lastIrPathFileName);
}

/** Names the parts of a session or a preset that did not load, and the slots whose response could not be shaped
    anew, once the editor is there to say so: a host's own call never opens a window. */
class LostPartsWarning : private juce::ChangeListener
{
public:
    explicit LostPartsWarning (MvlProcessor& edited) : processor (edited)
    {
        processor.getLostPartsBroadcaster().addChangeListener (this);
        showIfAnyLost();
    }

    ~LostPartsWarning() override { processor.getLostPartsBroadcaster().removeChangeListener (this); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { showIfAnyLost(); }

    void showIfAnyLost()
    {
        if (const auto lost = processor.takeLostParts(); !lost.isEmpty())
            processor.getController().warn ("Session Partly Loaded",
                                            "These parts could not be read, and were set to their defaults:\n\n"
                                                + lost.joinIntoString ("\n"));

        if (const auto kept = processor.takeSlotsKeptAsTheyWere(); !kept.isEmpty())
            processor.getController().warn ("Cabinet IR Kept As It Was", kept.joinIntoString ("\n"));
    }

    MvlProcessor& processor;
};
} // namespace

struct MvlUI::Guts
{
    Guts (MvlUI& editor, MvlProcessor& edited) : owner (editor), processor (edited) {}

    /** Whether the program's window is to be given the editor's size back from this one. Not when the window manager
        gave it this size again right after the last time: it holds the window there (as full screen does), and
        asking again would only begin another round. */
    bool shouldTakeSizeBack (juce::Point<int> size)
    {
        constexpr juce::uint32 answerMs = 1000;
        const auto now = juce::Time::getMillisecondCounter();
        const bool held = size == sizeGivenBack && now - sizeGivenBackAt < answerMs;

        sizeGivenBack = size;
        sizeGivenBackAt = now;
        return !held;
    }

    void buildEditor()
    {
        settingsPanel = std::make_unique<SettingsPanel> (processor);
        holder = std::make_unique<MaximizerHolder> (processor);
        holder->setBounds (owner.getLocalBounds());
        owner.addAndMakeVisible (*holder);
        lostPartsWarning = std::make_unique<LostPartsWarning> (processor);
    }

    MvlUI& owner;
    MvlProcessor& processor;
    std::unique_ptr<SettingsPanel> settingsPanel;
    std::unique_ptr<MaximizerHolder> holder;
    std::unique_ptr<LostPartsWarning> lostPartsWarning;
    juce::Point<int> sizeGivenBack;
    juce::uint32 sizeGivenBackAt = 0;
    OpenChooser loadChooser { "Choose a File for This Cabinet IR", "*.wav;*.cwav" };

    // A dump is WAV data, and would not load again under any other extension.
    TitledSaveChooser dumpChooser { "Choose a File to Dump This Cabinet IR", ".wav",
                                    agui::SaveChooser::OtherExtension::replace };
};

MvlUI::MvlUI (MvlProcessor& processorToEdit)
    : UI (processorToEdit), guts (std::make_unique<Guts> (*this, processorToEdit))
{
    SkinResources::useEditorFont();

    const auto scaleLevel = processorToEdit.getSettings().getInt (MvlSettings::globalScaleLevel);
    const auto scale = uiScaleFactor (scaleLevel);
    juce::Desktop::getInstance().setGlobalScaleFactor (largestScale > 0.0f ? std::min (scale, largestScale) : scale);

    setOpaque (true);
    setSize (editorWidth, editorHeight);
    setResizable (false, false);
    guts->buildEditor();
}

MvlUI::~MvlUI()
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto* dragged = mouse.isDragging() ? mouse.getComponentUnderMouse() : nullptr;
    const bool dragEndsHere = dragged != nullptr && (dragged == this || isParentOf (dragged));

    guts.reset();

    // The button of a drag that ends with the editor is released in another window, or in none, and the framework
    // would take the next press anywhere in the process for the rest of that drag. Now that no child is left to
    // take it, it is told of the release.
    if (auto* peer = getPeer(); peer != nullptr && dragEndsHere)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        peer->handleMouseEvent (mouse.getType(), peer->globalToLocal (mouse.getScreenPosition()),
                                juce::ModifierKeys::currentModifiers, mouse.getCurrentPressure(),
                                mouse.getCurrentOrientation(), juce::Time::currentTimeMillis());
    }
}

void MvlUI::parentHierarchyChanged()
{
    // The program on its own shows the editor in a window of the editor's size, which it does not let the user resize;
    // the window manager is told so as well. In a host the host's window is the host's own.
    if (isInProgramWindow())
        forbidResizingOfWindow (*this);
}

void MvlUI::limitScale (float largest) noexcept
{
    largestScale = largest;
}

bool MvlUI::isInProgramWindow() const
{
    return guts->processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

SettingsPanel* MvlUI::getSettingsPanel() const noexcept
{
    return guts->settingsPanel.get();
}

void MvlUI::showSettings()
{
    guts->settingsPanel->show (guts->holder.get(), {});
}

void MvlUI::openLoadIrChooser (int slot, const juce::File& start)
{
    const auto load = [this, slot] (const juce::File& file)
    { guts->processor.getController().loadCabinetIrInBackground (slot, file); };

    post ([this, start, load] { guts->loadChooser.launch (orLastIrFolder (start), load); });
}

void MvlUI::openDumpIrChooser (int slot, const juce::File& start)
{
    const auto dump = [this, slot] (const juce::File& file)
    { guts->processor.getController().dumpCabinetIr (slot, file); };

    post ([this, start, dump] { guts->dumpChooser.launch (orLastIrFolder (start), this, dump); });
}

void MvlUI::resized()
{
    auto area = getLocalBounds();

    // A window manager that resizes the program's window all the same resizes the editor with it. The editor keeps
    // its own layout, and takes its size back, which the window then follows.
    if ((area.getWidth() != editorWidth || area.getHeight() != editorHeight) && isInProgramWindow())
    {
        area = { editorWidth, editorHeight };

        if (guts->shouldTakeSizeBack (getLocalBounds().getBottomRight()))
            post ([this] { setSize (editorWidth, editorHeight); });
    }

    if (guts->holder != nullptr && !guts->holder->isMaximised())
        guts->holder->setBounds (area);
}
