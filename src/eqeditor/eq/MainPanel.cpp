/*
 * Connects the curve panel's input, settings and painting. Mouse events go through Guts::handle to
 * PanelMouse, and the resulting pointer state is stored in a scene under a lock. Settings changes
 * update the axis and layout where needed, and are copied into the same scene. The render thread
 * copies that scene and paints from the copy, while a timer finishes wheel edits, updates the
 * monitor mask and notices curve changes from elsewhere.
 */
#include "eqeditor/eq/MainPanel.h"

#include "eqeditor/eq/MonitorMask.h"
#include "eqeditor/eq/PanelMouse.h"
#include "eqeditor/eq/PanelPainter.h"
#include "eqmodel/eq/EqRange.h"
#include "gui/menus/ComboBox.h"

#include <mutex>

namespace equi
{
namespace
{
constexpr int timerMs = 30;

/** Long enough for the fade of a band's highlight. */
constexpr int selectionFramesMs = 100;

constexpr double lowestHz = 10.0, highestHz = 30000.0;

// Converts the event to the panel's coordinates. The position at mouse-down comes from the event
// on every host; only the current one may be asked for.
PanelMouse::Event adjustMouseEvent (const juce::MouseEvent& event, juce::Component& panel)
{
    // That host reports positions that are off.
    static const bool asksForPosition = juce::PluginHostType().isBitwigStudio();
    const auto local = event.getEventRelativeTo (&panel);

    return { asksForPosition ? panel.getMouseXYRelative().toFloat() : local.position, local.mouseDownPosition,
             event.getScreenPosition(), event.mods, event.getNumberOfClicks() };
}
} // namespace

// Holds the panel's state and listens on its behalf to the view model, the settings and the timer.
// The scene is what both threads share; `sceneLock` guards it.
struct EqPanel::Guts final : EqViewModel::Listener, juce::Timer, unst::SettingsBase::Listener
{
    Guts (EqPanel& owner, EqViewModel& model, EditController& editController, const PanelOptions& panelOptions)
        : panel (owner),
          viewModel (model),
          options (panelOptions),
          monitorMask (model),
          menus (owner, model, editController, options),
          mouse (frame, model, editController, menus),
          painter (model, options.language)
    {
        viewModel.addListener (this);

        for (int key = 0; key < Settings::numKeys; ++key)
            viewModel.settings().addListenerForKey (this, key);

        // Sets the frequency axis before the first layout, which derives the sampling grid and the
        // spectrum limits from the view model.
        updateAxis();
        setUpRangeBox();
        publishSettings();
        startTimer (timerMs);
    }

    // Ends the ticks before the members that timerCallback uses are destroyed.
    ~Guts() override { stopTimer(); }

    void setUpRangeBox()
    {
        // An entry's id is its range in dB, so onChange can pass the selected id straight on. An
        // id of 0 or less is ignored.
        for (const int range : eqRanges)
            rangeComboBox.addItem (range, juce::String (range) + " dB");

        rangeComboBox.getMenuModel().textColour = juce::Colour (255, 196, 53);
        rangeComboBox.onChange = [this]
        {
            if (const int id = rangeComboBox.getSelectedId(); id > 0)
                viewModel.setEqRangeIndex (id);
        };

        showRange();
    }

    /** The one that the axis has, also where the setting lies between two. */
    void showRange()
    {
        // No notification, as onChange would otherwise send the rounded range back to the view
        // model, though the user chose nothing.
        rangeComboBox.setSelectedId (eqRangeFromValue (viewModel.settings().getFloat (Settings::eqRange)),
                                     juce::dontSendNotification);
    }

    void updateAxis()
    {
        const double centreHz = viewModel.settings().getFloat (Settings::uiCentreFreqHz);
        auto axis = viewModel.freqAxis();
        axis.setDbRange (-viewModel.spectrumRange(), 0.0);

        // A centre at or beyond the limits leaves the axis with the frequency range it had, since
        // the three values must rise. The decibel range is applied either way.
        if (centreHz > lowestHz && centreHz < highestHz)
            axis.setRange (lowestHz, centreHz, highestHz);

        viewModel.setFreqAxis (axis);
    }

    // The frame comes first, because the combo box, the grid and the spectrum limits are all
    // computed from it. Run again after each change of size or axis.
    void layOut()
    {
        frame = { panel.getWidth(), panel.getHeight(), options.bottomMargin };
        rangeComboBox.setBounds (frame.width - 100, PlotFrame::margin, 50, 20);
        rebuildSamplingGrid();

        // Without a plot width there are no edges to turn into frequencies.
        if (frame.plotWidth() > 0)
            updateSpectrumRange();

        panel.requestFrame();
    }

    /** The curves are worked out for every pixel column of the panel. */
    void rebuildSamplingGrid() { viewModel.setXGrid (frame.columnPositions(), false); }

    void updateSpectrumRange()
    {
        // Both analysers get the output's settings, with only the frequency limits replaced, so
        // the two spectra cover the same span. The limits are the frequencies at the panel's left
        // and right edges.
        auto analysis = viewModel.outputSpectrum().getSettings();
        analysis.minHz = viewModel.positionToFreq (frame.fromX (0.0f), false);
        analysis.maxHz = viewModel.positionToFreq (frame.fromX (float (frame.width)), false);
        viewModel.outputSpectrum().setSettings (analysis);
        viewModel.inputSpectrum().setSettings (analysis);
    }

    void selectionChanged() override
    {
        monitorMask.followSelection();
        mouse.followSelection();
        panel.requestFramesFor (selectionFramesMs);
    }

    void keyChanged (int key) override
    {
        // The axis must be updated before layOut, which converts positions to frequencies with it.
        // The other two keys touch only the control or the mouse state that follows them; any key
        // refreshes the render thread's copy.
        if (key == Settings::eqRange)
        {
            showRange();
        }
        else if (key == Settings::newBandStereoMode)
        {
            mouse.followNewBandSetting();
        }
        else if (key == Settings::uiCentreFreqHz || key == Settings::spectrumRange)
        {
            updateAxis();
            layOut();
        }

        publishSettings();
        panel.requestFrame();
    }

    // Compares the revision with the one last seen, so an idle panel asks for no frames here.
    void timerCallback() override
    {
        mouse.finishWheelIfIdle();
        monitorMask.update (frame);

        // The wheel, the menus, undo and the host move the curves too, perhaps while no audio brings frames.
        if (const auto revision = viewModel.curveRevision(); std::exchange (seenRevision, revision) != revision)
            panel.requestFrame();
    }

    /** Hands an event to one of the mouse's handlers, and shows the result. */
    template <typename... Args>
    void handle (void (PanelMouse::*handler) (const PanelMouse::Event&, Args...), const juce::MouseEvent& juceEvent,
                 Args... args)
    {
        // The handler runs before the pointer is published, so that the state shown already
        // includes what the event changed.
        const auto event = adjustMouseEvent (juceEvent, panel);
        (mouse.*handler) (event, args...);
        publishPointer (event.position.toInt());
    }

    // Takes no position once the mouse has left the panel.
    void publishPointer (std::optional<juce::Point<int>> position)
    {
        const std::scoped_lock publishing (sceneLock);
        scene.pointer = mouse.pointerState (position);
        panel.requestFrame();
    }

    void publishSettings()
    {
        const std::scoped_lock publishing (sceneLock);
        scene.settings = SettingsCopy (viewModel.settings());
    }

    // Returns a copy, so that the lock is held only briefly and a whole frame is painted from one
    // consistent state.
    PanelScene copyScene() const
    {
        const std::scoped_lock reading (sceneLock);
        return scene;
    }

    EqPanel& panel;
    EqViewModel& viewModel;
    const PanelOptions options;

    // Declared before `menus` and `mouse` on purpose: members are constructed in this order, and
    // `mouse` is given both the frame and the menus. `options` likewise precedes the menus and the
    // painter.
    PlotFrame frame;
    MonitorMask monitorMask; // Has no parent: nothing here starts the monitor, and the page masks a bypassed EQ.
    PanelMenus menus;
    PanelMouse mouse;
    agui::ComboBox rangeComboBox;
    unsigned seenRevision = 0;

    mutable std::mutex sceneLock;
    PanelScene scene;

    // The render thread's.
    PanelPainter painter;
    // These stay -1 until onGLContextCreated has looked up the atlases by name.
    int pixFontId = -1, normFontId = -1;
};

EqPanel::MainPanel (EqViewModel& viewModel, EditController& editController, const PanelOptions& options)
    : guts (std::make_unique<Guts> (*this, viewModel, editController, options))
{
    addAndMakeVisible (guts->rangeComboBox);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

EqPanel::~MainPanel()
{
    // Waits for a frame that is using the guts.
    leaveParentList();
}

void EqPanel::resized()
{
    guts->layOut();
}

void EqPanel::mouseEnter (const juce::MouseEvent& event)
{
    mouseMove (event);
}

void EqPanel::mouseMove (const juce::MouseEvent& event)
{
    guts->handle (&PanelMouse::mouseMove, event);
}

void EqPanel::mouseExit (const juce::MouseEvent&)
{
    guts->publishPointer (std::nullopt);
}

void EqPanel::mouseDown (const juce::MouseEvent& event)
{
    guts->handle (&PanelMouse::mouseDown, event);
}

void EqPanel::mouseDrag (const juce::MouseEvent& event)
{
    guts->handle (&PanelMouse::mouseDrag, event);
}

void EqPanel::mouseUp (const juce::MouseEvent& event)
{
    guts->handle (&PanelMouse::mouseUp, event);
}

void EqPanel::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    guts->handle (&PanelMouse::mouseWheelMove, event, wheel.deltaY);
}

// Returning false lets the key travel on to other components; the panel only redraws.
bool EqPanel::keyPressed (const juce::KeyPress&)
{
    requestFrame();
    return false;
}

// Reads the modifiers directly, as the argument doesn't tell which key changed. The event isn't
// consumed.
bool EqPanel::keyStateChanged (bool)
{
    guts->mouse.modifiersChanged (juce::ModifierKeys::getCurrentModifiers());
    return false;
}

// X11 reports the release of a modifier key only here.
void EqPanel::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    guts->mouse.modifiersChanged (mods);
    OpenGLBaseComponentSlave::modifierKeysChanged (mods);
}

void EqPanel::onGLContextCreated (SimpleCanvas&)
{
    guts->pixFontId = lookupId (guts->options.pixFontName);
    guts->normFontId = lookupId (guts->options.normFontName);
}

void EqPanel::paintOnCanvas (SimpleCanvas& canvas, int width, int height, double scale)
{
    const auto scene = guts->copyScene();
    // Built from the canvas size instead of reading the frame in the guts, which layOut may be
    // rewriting on the message thread.
    const PlotFrame frame { width, height, guts->options.bottomMargin };
    guts->painter.paint ({ canvas, guts->viewModel, scene.settings, scene.pointer, frame, float (scale),
                           guts->pixFontId, guts->normFontId });
}
} // namespace equi
