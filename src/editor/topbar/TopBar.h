#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MvlProcessor;

/** The strip across the top of the editor: views, files, history and A/B on the left, and on the right what follows
    the cabinets in the signal. Message thread only. */
class TopBar : public juce::Component
{
public:
    explicit TopBar (MvlProcessor& processor);
    ~TopBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    class Guts;

    const std::unique_ptr<Guts> guts;
};
