#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace agui
{
/** A panel that lives inside the editor, and can be lifted out to cover the whole display. Escape puts it back. */
class MainPanel : public juce::TopLevelWindow
{
public:
    explicit MainPanel (const juce::String& name);

    bool isMaximised() const noexcept { return maximised; }

    /** A panel without a parent only remembers the flag. */
    void setMaximised (bool shouldBeMaximised);

    float getDesktopScaleFactor() const override;
    int getDesktopWindowStyleFlags() const override;
    bool keyPressed (const juce::KeyPress& key) override;

protected:
    /** Applies only while maximised, and goes back to 1 with the panel. */
    float scaleFactor = 1.0f;

private:
    void coverDisplay();
    void returnToParent();

    bool maximised = false;
    SafePointer<juce::Component> rememberedParent;
    juce::Rectangle<int> rememberedBounds;
};
} // namespace agui
