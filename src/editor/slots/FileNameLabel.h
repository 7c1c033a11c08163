#pragma once

#include "gui/labels/FreeTypeLabel.h"

/** The name of a slot's IR. One that does not fit ends in dots, and is shown whole as the tooltip. */
class FileNameLabel final : public agui::FreeTypeLabel
{
public:
    FileNameLabel();

    /** Pixels to keep free to the left and right of the text. Set it before the size. */
    void setMargin (int pixels) noexcept { margin = pixels; }

    void setFileName (const juce::String& name);

    void resized() override;

private:
    void fitText();

    int margin = 0;
    juce::String fileName;
};
