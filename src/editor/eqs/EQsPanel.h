#pragma once

#include "canvas/components/OpenGLBaseComponent.h"

class MvlProcessor;

/** The EQ view: the EQ's curve editor above the tone matching, each under a tab that switches it on and off.

    It owns the OpenGL context in which both draw, and their glyph atlases. While a spectrum is captured, all of the
    editor but the capturing window is darkened and blocked.
*/
class EQsPanel final : public agui::OpenGLBaseComponentMaster
{
public:
    explicit EQsPanel (MvlProcessor&);
    ~EQsPanel() override;

    void resized() override;
    void paintBelowSlaves (SimpleCanvas&, int width, int height, double scale) override;
    void onGLContextCreated (SimpleCanvas&) override;
    void onGLContextClosing (SimpleCanvas&) override;

private:
    struct Guts;

    /** True until about ten seconds after the last block of audio. */
    bool needsRender();

    void onCaptureStarted (const juce::Component& window);
    void onCaptureEnded();

    MvlProcessor& processor;
    const std::unique_ptr<Guts> guts;
    int mediumFontAtlas = -1, axisFontAtlas = -1;
};
