/*
 * Turns mouse, layout and settings events into threshold edits and frame requests, and hands the
 * render thread what it needs to draw. Mouse events go to the thresholds, whose hover and drag
 * state is then copied with the settings into a scene under a lock. Each paint call takes its own
 * copy of that scene, so drawing does not hold the lock. Curves and threshold values are not part
 * of the scene: the painter reads them from the view model, so a change to those needs only a new
 * frame.
 */
#include "eqeditor/match/MainSpecPanel.h"

#include "eqeditor/match/MatchStyle.h"
#include "eqeditor/match/ThresholdControl.h"

#include <mutex>

namespace eqmatchui
{
using equi::PlotFrame;

namespace
{
constexpr int presetMenuWidth = 140, presetInset = 5;
}

struct MainSpecPanel::MainSpecGuts final : unst::SettingsBase::Listener, er3::EQMatcher::Listener
{
    MainSpecGuts (MainSpecPanel& owner, VMGuts& model, PresetFolders& presets, int margin, const juce::String& fontName)
        : er3::EQMatcher::Listener (model.matcher()),
          panel (owner),
          viewModel (model),
          bottomMargin (margin),
          pixFontName (fontName),
          low (owner, frame, model, presets, MatcherParam::lowThreshold),
          high (owner, frame, model, presets, MatcherParam::highThreshold),
          matchedStates (
              presets.matchedStateController(), "Matched State", presetMenuWidth,
              [&presets] (const juce::File& file) { return presets.loadMatchedState (file); },
              [&presets] (const juce::File& file) { return presets.saveMatchedState (file); })
    {
        matchedStates.setTopLeftPosition (presetInset, presetInset);
        panel.addAndMakeVisible (matchedStates);

        for (int key = 0; key < Settings::numKeys; ++key)
            viewModel.settings().addListenerForKey (this, key);

        publishScene();
    }

    void keyChanged (int) override { publishScene(); }
    void matcherChanged (er3::EQMatcher&) override { panel.requestFrame(); }

    void publishScene()
    {
        const std::scoped_lock publishing (sceneLock);
        // The scene is replaced as one, so a pass cannot mix new colours with an old hover state.
        scene = { decltype (scene.settings) (viewModel.settings()), low.getLook(), high.getLook() };
        panel.requestFrame();
    }

    SpectrumPainter::Pass makePass (SimpleCanvas& canvas, int width, int height) const
    {
        // The scene is copied into the returned pass before the lock is released, so a change
        // published during painting waits for the next pass. The frame is built from the canvas
        // size, because the member `frame` is written by the message thread without this lock.
        const std::scoped_lock reading (sceneLock);
        return { canvas, { width, height, bottomMargin }, scene, pixFontId };
    }

    template <typename Action>
    void forBothThresholds (Action action)
    {
        action (low);
        action (high);
        publishScene();
    }

    /** The low one if both are. */
    ThresholdControl* thresholdInReach (const juce::MouseEvent& event)
    {
        const auto x = float (event.getMouseDownX());
        return low.isInReach (x) ? &low : high.isInReach (x) ? &high : nullptr;
    }

    /** Lets the analysis cover the margins too. */
    void fitAnalyserToPanel()
    {
        auto analysis = viewModel.spectrumKernel().getSettings();
        // `fromX` is given the panel's edges rather than the plot's, so the range is wider than
        // the plotted one.
        analysis.minHz = viewModel.positionToFreq (frame.fromX (0.0f), false);
        analysis.maxHz = viewModel.positionToFreq (frame.fromX (float (frame.width)), false);
        viewModel.spectrumKernel().setSettings (analysis);
    }

    MainSpecPanel& panel;
    VMGuts& viewModel;
    const int bottomMargin;
    const juce::String pixFontName;

    // Declared before the thresholds, as their constructors already read it to place their labels.
    PlotFrame frame;
    ThresholdControl low, high;
    CompactPresetWidget matchedStates;

    mutable std::mutex sceneLock;
    SpectrumScene scene;

    // The render thread's.
    SpectrumPainter painter { viewModel };
    int pixFontId = -1;
};

MainSpecPanel::MainSpecPanel (VMGuts& viewModel, PresetFolders& presets, int bottomMargin,
                              const juce::String& pixFontName)
    : guts (std::make_unique<MainSpecGuts> (*this, viewModel, presets, bottomMargin, pixFontName))
{}

MainSpecPanel::~MainSpecPanel()
{
    // The paint callbacks dereference `guts`, so this comes before the member is destroyed.
    leaveParentList();
}

void MainSpecPanel::mouseMove (const juce::MouseEvent& event)
{
    guts->forBothThresholds ([&] (auto& threshold) { threshold.hover (event.position); });
}

void MainSpecPanel::mouseExit (const juce::MouseEvent&)
{
    guts->forBothThresholds ([] (auto& threshold) { threshold.hover (std::nullopt); });
}

void MainSpecPanel::mouseDown (const juce::MouseEvent& event)
{
    if (auto* threshold = guts->thresholdInReach (event))
        threshold->beginDrag (event);

    guts->publishScene();
}

void MainSpecPanel::mouseDrag (const juce::MouseEvent& event)
{
    // Goes to both, but a threshold on which no drag has begun ignores it, as its `dragY` is
    // empty.
    guts->forBothThresholds ([&] (auto& threshold) { threshold.drag (event); });
}

void MainSpecPanel::mouseUp (const juce::MouseEvent&)
{
    guts->forBothThresholds ([] (auto& threshold) { threshold.endDrag(); });
}

void MainSpecPanel::mouseDoubleClick (const juce::MouseEvent& event)
{
    // JUCE reports a double click after the second mouse up, so `endDrag` has already run for that
    // press. Nothing is published, since `reset` changes the parameter and neither look.
    if (auto* threshold = guts->thresholdInReach (event))
        threshold->reset();
}

void MainSpecPanel::resized()
{
    // The frame comes first, because the analyser's range and both labels are worked out from it.
    guts->frame = { getWidth(), getHeight(), guts->bottomMargin };
    guts->viewModel.setMargins (getWidth(), PlotFrame::margin, PlotFrame::margin);

    // Until the plot has a width, the analyser keeps the range it had.
    if (guts->frame.plotWidth() > 0)
        guts->fitAnalyserToPanel();

    guts->forBothThresholds ([] (auto& threshold) { threshold.updateLabel(); });
}

void MainSpecPanel::paintOnCanvas (SimpleCanvas& canvas, int width, int height, double)
{
    guts->painter.paintCurves (guts->makePass (canvas, width, height));
}

void MainSpecPanel::paintAboveSlaves (SimpleCanvas& canvas, int width, int height, double)
{
    guts->painter.paintMasks (guts->makePass (canvas, width, height));
}

void MainSpecPanel::onGLContextCreated (SimpleCanvas&)
{
    guts->pixFontId = lookupId (guts->pixFontName);
}
} // namespace eqmatchui
