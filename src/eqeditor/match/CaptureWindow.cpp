/*
 * Runs the window that captures the spectrum of one side, with its buttons, its display and, for
 * the target, the controls for reference files and the side chain. The matcher's state can change
 * without a click, so a timer has followMatcher() compare it with the state last seen, update the
 * buttons and report the end of a capture. Click and drop handlers call followMatcher() as well,
 * to show their effect at once. Painting takes the drop highlight from two atomics that the
 * message thread writes.
 */
#include "eqeditor/match/CaptureWindow.h"

#include "eqeditor/match/ButtonIcons.h"
#include "eqeditor/match/MatchStyle.h"
#include "eqeditor/match/SmallSpecWindow.h"
#include "eqmodel/match/MatchFiles.h"
#include "gui/values/ParamFollower.h"
#include "skin/SkinResources.h"

namespace eqmatchui
{
using namespace agui;

namespace
{
// The button changes between bright and normal every 10 of 36 ticks, about 0.28 seconds.
constexpr int ticksPerSecond = 36, ticksPerBlink = 10;
constexpr int buttonWidth = 97, buttonHeight = 26, rightMargin = 22, referenceMenuWidth = 120;
constexpr float buttonCornerRadius = 4.0f, litBrightness = 0.4f, dropFillAlpha = 0.102f;

void setUpWideButton (ITagButton& button, const juce::String& name)
{
    button.setName (name);
    button.setSize (buttonWidth, buttonHeight);
    button.setTextArea ({ 20, 0, 70, buttonHeight });
    button.getTextImage().setJustification (TextJustification::centred);
    button.getTextImage().setYOffset (-2);
}

ITagPtr makeFrame (juce::Colour colour)
{
    const auto frame = makeRoundedFill (juce::Colours::transparentWhite, buttonCornerRadius);
    frame->setBorderWidth (1.0f);
    frame->setBorderColour (colour);
    return frame;
}

/** Lit while the target is captured from the side chain. */
class SideChainButton final : public ITagButton
{
public:
    SideChainButton (dsp1d::AParam& param, PresetFolders& presets) : ITagButton ("S.C.")
    {
        setClickingTogglesState (true);
        setTriggeredOnMouseDown (true);
        markAsControlOf (*this, param.getHostIndex());
        // The click has already flipped the toggle when this runs, so the new state is what gets
        // stored.
        onClick = [this, &presets] { presets.setParamBool (MatcherParam::useSideChain, getToggleState()); };

        follower.listenTo (&param);
        follower.refreshAll();
    }

    void setLitColour (juce::Colour colour)
    {
        constexpr float cornerRadius = 2.0f;
        setBackground (miniwl::makeRef<SwitchStateITag> (makeRoundedFill (colour, cornerRadius),
                                                         makeRoundedFill (juce::Colour (0xff292a2b), cornerRadius)));
        setTextColours (SkinResources::contrastTextColour (colour), SkinResources::greyTextColour());
    }

private:
    // Sends no notification, or a change that came from the parameter would run onClick and be
    // written back to it.
    ParamFollower follower { [this] (dsp1d::AParam& param)
                             { setToggleState (param.isOn(), juce::dontSendNotification); } };
};
} // namespace

struct CaptureWindow::CapWindowGuts final : private juce::Timer, private unst::SettingsBase::Listener
{
    CapWindowGuts (CaptureWindow& owner, Side ownSide, VMGuts& model, PresetFolders& presetFolders)
        : window (owner), side (ownSide), viewModel (model), presets (presetFolders)
    {
        // The side that the code calls target is shown to the user as "Reference".
        title.setText (side == Side::target ? "Reference" : "Input");
        title.setTextColour (SkinResources::lightTextColour());
        window.setName (title.getText());

        setUpWideButton (captureButton, "Capture");
        captureButton.setBackground (captureFace);
        captureButton.onClick = [this] { toggleCapture(); };

        setUpWideButton (clearButton, "Clear");
        clearButton.setITag (ButtonIcons::get().clearEnabled);
        clearButton.setTextColour (SkinResources::lightTextColour());
        clearButton.onClick = [this] { cancelOrClear(); };

        for (auto* child : std::initializer_list<Component*> { &spectrum, &title, &captureButton, &clearButton })
            window.addAndMakeVisible (child);

        // Has to come before applySideColour(), which colours the side-chain button only if it
        // exists.
        if (side == Side::target)
            addReferenceControls();

        viewModel.settings().addListenerForKeys (this, { Settings::targetColour, Settings::sourceColour });
        applySideColour();
        // Gives the buttons their first state. It cannot report a finished capture, because
        // capturing starts as false.
        followMatcher();
        startTimerHz (ticksPerSecond);
    }

    // Stops the capture whichever side it belongs to, so none goes on without the window that
    // would report its end.
    ~CapWindowGuts() override { viewModel.matcher().stopCapture(); }

    void addReferenceControls()
    {
        const auto load = [this] (const juce::File& file) { return presets.loadReferenceSpectrumFile (file, side); };
        const auto save = [this] (const juce::File& file) { return presets.saveReferenceSpectrum (file, side); };

        window.addAndMakeVisible (
            references.emplace (presets.referenceController (side), "Reference", referenceMenuWidth, load, save));
        window.addAndMakeVisible (sideChainButton.emplace (viewModel.param (MatcherParam::useSideChain), presets));
    }

    void layOut (int width, int height)
    {
        const int right = width - rightMargin;

        title.setBounds (8, 7, 80, 20);
        // The spectrum ends 22 pixels before the buttons, the same as the margin to their right.
        // At a width of 400 it ends at 259, and the buttons span 281 to 378.
        spectrum.setBounds (8, 33, width - 149, height - 41);
        captureButton.setTopRightPosition (right, 57);
        clearButton.setTopRightPosition (right, 99);

        if (references)
            references->setTopRightPosition (right, 7);

        if (sideChainButton)
            sideChainButton->setBounds (80, 7, 36, 18);
    }

    //==============================================================================
    void toggleCapture()
    {
        // Asks the model rather than the capturing flag, which may be up to one tick old.
        if (viewModel.isCapturing (side))
        {
            presets.setCaptureState (CaptureState::idle, side);
        }
        else
        {
            // The callback runs before the state changes, so its receiver hears of the start
            // before the capture begins.
            callIfSet (window.onCaptureStarted);
            presets.setCaptureState (captureStateOf (side), side);

            // Even if the audio thread ends the capture at once, that end must be reported.
            capturing = true;
        }

        // After a stop, capturing is still true from before, so this call sees the change and
        // reports the end at once.
        followMatcher();
    }

    void cancelOrClear()
    {
        // Goes by the flag that also chose the button's text, so a click does what the button
        // said.
        if (capturing)
            viewModel.matcher().stopCapture();
        else if (viewModel.hasData (side))
            presets.clearSide (side);

        followMatcher();
    }

    void timerCallback() override
    {
        followMatcher();
        // Starts again from 0 with each capture, so the button begins with a bright phase: ticks 0
        // to 9 are bright, 10 to 19 are not.
        blinkTicks = capturing ? blinkTicks + 1 : 0;
    }

    /** Loading a file, preparing the plug-in and switching the matcher off all end a capture too. */
    void followMatcher()
    {
        // The audio thread would end it too, but no block may come, and until then masks cover the whole editor.
        if (viewModel.isCapturing (side) && !viewModel.param (MatcherParam::enabled).isOn())
            viewModel.matcher().setCaptureState (CaptureState::idle);

        // Keeps the previous state while storing the new one; the pair shows below whether a
        // capture has just ended.
        const bool wasCapturing = std::exchange (capturing, viewModel.isCapturing (side));
        const bool hasData = viewModel.hasData (side);

        showCaptureButton();
        clearButton.setButtonText (capturing ? "Cancel" : "Clear");
        // The button disappears when there is neither a capture to cancel nor data to clear.
        clearButton.setVisible (capturing || hasData);

        if (references)
            references->setSavingEnabled (hasData);

        // Fires once, on the change from capturing to not capturing. If the other side has taken
        // over by then, nothing is reported here, as a capture is still running.
        if (wasCapturing && !capturing && !viewModel.isCapturingAny())
            callIfSet (window.onCaptureFinished);
    }

    void showCaptureButton()
    {
        const auto& icons = ButtonIcons::get();
        // During a capture the blinking decides, otherwise whether the mouse is over the button.
        // The icon is then chosen for the brightened colour, since brightening can change whether
        // dark or white reads better.
        const bool isLit = capturing ? blinkTicks / ticksPerBlink % 2 == 0 : captureButton.isOverOrDown();
        const auto face = viewModel.sideColour (side).brighter (isLit ? litBrightness : 0.0f);
        const auto& icon = (capturing ? icons.recording : isLit ? icons.stoppedMouseOver : icons.stopped).on (face);

        captureButton.setButtonText (capturing ? "Stop" : "Capture");
        // Recolours the background that the button already holds, so no new one has to be set on
        // every tick.
        captureFace->setColour (face);

        // Sets the icon only when it differs from the last one. shownIcon starts empty, so the
        // first call sets it.
        if (std::exchange (shownIcon, icon) != icon)
            captureButton.setITag (icon);
    }

    void keyChanged (int) override { applySideColour(); }

    void applySideColour()
    {
        const auto colour = viewModel.sideColour (side);
        const auto frame = makeFrame (colour.withAlpha (0.85f));

        clearButton.setBackground (miniwl::makeRef<MouseStateITag> (frame, makeFrame (colour), frame, frame));
        captureButton.setTextColour (SkinResources::contrastTextColour (colour));
        // Painting cannot ask the settings for the colour, so it is left here as a plain number
        // that fits an atomic.
        dropArgb = colour.getARGB();

        if (sideChainButton)
            sideChainButton->setLitColour (colour);
    }

    void setDragHover (bool isHovering)
    {
        dragHover = isHovering;
        // Requested after the flag is stored, so that the new frame finds the new value.
        window.requestFrame();
    }

    CaptureWindow& window;
    const Side side;
    VMGuts& viewModel;
    PresetFolders& presets;

    SmallSpecWindow spectrum { side, viewModel };
    FreeTypeLabel title;
    ITagButton captureButton, clearButton;
    // Created once and kept, because showCaptureButton() changes its colour in place.
    const miniwl::RefPtr<ColorITag> captureFace = makeRoundedFill ({}, buttonCornerRadius);
    ITagPtr shownIcon;
    std::optional<CompactPresetWidget> references;
    std::optional<SideChainButton> sideChainButton;

    bool capturing = false;
    int blinkTicks = 0;

    // For the render thread.
    std::atomic<bool> dragHover { false };
    std::atomic<juce::uint32> dropArgb { 0 };
};

CaptureWindow::CaptureWindow (Side side, VMGuts& viewModel, PresetFolders& presets)
    : guts (std::make_unique<CapWindowGuts> (*this, side, viewModel, presets))
{}

CaptureWindow::~CaptureWindow()
{
    // Runs while guts still exists, since members are destroyed only after this body. The paint
    // functions read guts, so the window must be out of the list by then.
    leaveParentList();
}

bool CaptureWindow::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the target takes files, and only one at a time; the count is checked before files[0] is
    // read. ".wav" matches in any case, the reference extension only as written.
    return guts->side == Side::target && files.size() == 1
           && (files[0].endsWithIgnoreCase (".wav") || files[0].endsWith (referenceExtension));
}

void CaptureWindow::fileDragEnter (const juce::StringArray&, int, int)
{
    guts->setDragHover (true);
}

void CaptureWindow::fileDragExit (const juce::StringArray&)
{
    guts->setDragHover (false);
}

void CaptureWindow::filesDropped (const juce::StringArray& files, int, int)
{
    guts->presets.loadDroppedFile (guts->side, juce::File (files[0]));
    // Updates the buttons without waiting for the next tick, since the load can end a capture or
    // bring data to clear.
    guts->followMatcher();
    // A drop ends the hover just as leaving does; the highlight would otherwise stay.
    guts->setDragHover (false);
}

void CaptureWindow::resized()
{
    guts->layOut (getWidth(), getHeight());
}

void CaptureWindow::paintOnCanvas (SimpleCanvas& canvas, int width, int height, double)
{
    canvas.setColour (juce::Colour (panelArgb));
    canvas.fillRect (juce::Rectangle (width, height).toFloat());
}

// Tints the whole window, child displays included, while a file is held over it.
void CaptureWindow::paintAboveSlaves (SimpleCanvas& canvas, int width, int height, double)
{
    if (!guts->dragHover)
        return;

    const auto area = juce::Rectangle (width, height).toFloat();
    // Read once, so that fill and outline have the same colour even if the setting changes in
    // between.
    const juce::Colour colour (guts->dropArgb.load());

    canvas.setColour (colour.withAlpha (dropFillAlpha));
    canvas.fillRect (area);
    canvas.setColour (colour);
    canvas.strokeRect (area, false);
}
} // namespace eqmatchui
