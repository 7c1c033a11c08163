#pragma once

#include "canvas/components/OpenGLBaseComponent.h"
#include "eqeditor/eq/PanelOptions.h"
#include "eqmodel/eq/EditController.h"

#include <memory>

namespace equi
{
template <typename Sample, int numMainBuses>
class MainPanel;

/** The EQ's curve editor: bands and their handles over the live spectra, edited with mouse, wheel and menus.

    Its parent is a canvas master that publishes the two glyph atlases named in the options, and that keeps frames
    coming while audio runs. The panel asks for those that its own changes need. The view model and the edit controller
    must outlive it. An edit that is still open when it is destroyed is committed.
*/
template <>
class MainPanel<double, 1> final : public agui::OpenGLBaseComponentSlave
{
public:
    MainPanel (EqViewModel&, EditController&, const PanelOptions& = {});
    ~MainPanel() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void resized() override;

    void paintOnCanvas (SimpleCanvas&, int width, int height, double scale) override;
    void onGLContextCreated (SimpleCanvas&) override;

private:
    struct Guts;
    const std::unique_ptr<Guts> guts;
};

using EqPanel = MainPanel<double, 1>;
} // namespace equi
