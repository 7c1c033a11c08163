#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** JUCE's default look, with the icon of its alert boxes drawn whole, at its size, inside the box: the framework's
    own draws it half again as large as the column that it keeps for it, overlapping the box's top left corner, where
    it is cut off. Every alert box of the module takes it once `useForEveryAlert` has made it the default, which the
    plug-in's entry does before it builds a processor, so the warnings raised before any editor opens take it too.

    One serves every instance of the module; it keeps no state of theirs. It lasts until the module's last user of JUCE
    shuts it down. Message thread only, but for `useForEveryAlert`. */
class AlertLook : public juce::LookAndFeel_V4, private juce::DeletedAtShutdown
{
public:
    ~AlertLook() override;

    /** Where the icon lies in a box: in the column on the left that the framework keeps free for it, beside the title,
        which begins 30 pixels down. */
    static juce::Rectangle<int> iconArea() noexcept { return { 16, 22, 48, 48 }; }

    /** Makes the look JUCE's default, unless it is already: at once on the message thread, from another thread as
        soon as the message thread gets to it. */
    static void useForEveryAlert();

    /** The framework's alert, marked as a dialog of the window it covers (see OwnerStacking.h), so that it stays above
        that one, and painted as it is shown (see PaintedAsShown.h), so that it stays where it is shown. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& text) override;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (AlertLook)
};
