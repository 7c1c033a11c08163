#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** JUCE's default look, with the icon of its alert boxes drawn whole, at its size, inside the box: the framework's
    own draws it half again as large as the column that it keeps for it, overlapping the box's top left corner, where
    it is cut off. Every alert box of the process takes it once `SkinResources::useEditorFont` has made it the default.

    It lasts until JUCE shuts down. Message thread only. */
class AlertLook : public juce::LookAndFeel_V4, private juce::DeletedAtShutdown
{
public:
    ~AlertLook() override;

    /** Where the icon lies in a box: in the column on the left that the framework keeps free for it, beside the title,
        which begins 30 pixels down. */
    static juce::Rectangle<int> iconArea() noexcept { return { 16, 22, 48, 48 }; }

    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& text) override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (AlertLook)
};
