#pragma once

#include "gui/buttons/Button_V2.h"

#include <memory>
#include <vector>

namespace agui
{
/** The row of buttons at the bottom right of a dialog's body. Each ends the enclosing dialog with its result. */
class DialogButtons : private Button_V2::Listener
{
public:
    explicit DialogButtons (juce::Component& dialogBody) : body (dialogBody) {}

    /** Adds the button at the right end. It keeps its size. */
    Button_V2* add (std::unique_ptr<Button_V2> button, int result);

    /** For the body's `resized`. */
    void layOut();

    /** For the body's `keyPressed`: Space and Return give the affirmative answer. */
    bool keyPressed (const juce::KeyPress& key);

private:
    struct Entry
    {
        std::unique_ptr<Button_V2> button;
        int result;
    };

    void buttonClicked (Button_V2& button) override;

    juce::Component& body;
    std::vector<Entry> entries;
};
} // namespace agui
