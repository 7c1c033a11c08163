#pragma once

#include "app/settings/SettingsBase.h"
#include "editor/controls/ParamEdit.h"
#include "gui/values/ParamFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class MixerVertexLabel;

/** The pad of the dimension mixer: the enabled slots as the labelled corners of a polygon, and the point among them
    that sets their weights.

    The point is dragged. A Ctrl-click anywhere, or a double click on the point, resets it; any other double click
    moves it there, or onto a vertex nearby. Message thread only.
*/
class MixerContent final : public juce::Component, private juce::Timer, private unst::SettingsBase::Listener
{
public:
    explicit MixerContent (MvlProcessor& processorToEdit);
    ~MixerContent() override;

    /** Brings the model, the labels and the picture up to date. Changes of parameters do so by themselves, at most
        thirty times a second. */
    void updateVertexLabels();

    /** Whether the mix point lies in a square around `point`. */
    bool hitsMixPoint (juce::Point<int> point, int radius = grabRadius) const;

    void mouseEnter (const juce::MouseEvent& event) override { mouseMove (event); }
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** In the mixer's unit square, with y downwards. */
    using ModelPoint = juce::Point<double>;
    using Pixel = juce::Point<float>;

    struct Vertex
    {
        int slot;
        ModelPoint position;
        float weight;
    };

    static constexpr int grabRadius = 15;

    void scheduleUpdate();
    void timerCallback() override;
    void keyChanged (int) override { repaint(); }

    Pixel toPixel (ModelPoint point) const;
    ModelPoint toModel (Pixel pixel) const;
    ModelPoint getDefaultPoint() const;
    ModelPoint findDoubleClickTarget (juce::Point<int> pointer) const;
    void moveInGesture (ModelPoint point);

    const Vertex* findVertexNear (juce::Point<int> pointer, int radius) const;
    void highlight (const Vertex* vertex);

    juce::Colour getColourSetting (int key) const;
    juce::Colour getMixColour() const;
    void paintOutline (juce::Graphics& g) const;
    void paintVertex (juce::Graphics& g, const Vertex& vertex) const;
    void paintMixPoint (juce::Graphics& g) const;

    MvlProcessor& processor;
    ParamEdit edit;
    std::vector<std::unique_ptr<MixerVertexLabel>> labels; // by slot

    juce::Rectangle<float> padArea; // where the unit square is drawn
    std::vector<Vertex> vertices;
    ModelPoint mixPoint;
    std::optional<int> highlightedSlot;
    Pixel dragOffset; // from the pointer to the mix point

    agui::ParamFollower follower { [this] (dsp1d::AParam&) { scheduleUpdate(); } };
};
