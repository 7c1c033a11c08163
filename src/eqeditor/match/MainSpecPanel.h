#pragma once

#include "canvas/components/OpenGLBaseComponent.h"
#include "eqmodel/match/PresetFolders.h"

namespace eqmatchui
{
/** The large display of the tone matching: the live, target and source spectra, the correction, the two thresholds
    between which it applies, and the matched-state presets.

    Its parent is a canvas master that publishes the pixel font, and that keeps frames coming while audio runs.
*/
class MainSpecPanel final : public agui::OpenGLBaseComponentSlave
{
public:
    /** The scale of the correction ends `bottomMargin` pixels above the bottom. */
    MainSpecPanel (VMGuts&, PresetFolders&, int bottomMargin, const juce::String& pixFontName);
    ~MainSpecPanel() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;

    void paintOnCanvas (SimpleCanvas&, int width, int height, double scale) override;
    void paintAboveSlaves (SimpleCanvas&, int width, int height, double scale) override;
    void onGLContextCreated (SimpleCanvas&) override;

private:
    struct MainSpecGuts;

    const std::unique_ptr<MainSpecGuts> guts;
};
} // namespace eqmatchui
