#pragma once

#include "gui/values/ValueBinding.h"
#include "gui/windows/DialogWindow.h"
#include "support/InputDriver.h"
#include "support/MessagePump.h"
#include "support/Screenshots.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace test
{
/** What a widget reported, in order. */
using Log = std::vector<std::string>;

/** Writes "(" for the begin of a gesture, ")" for its end and "v" for each run of values. */
template <typename T>
struct GestureLog
{
    explicit GestureLog (agui::ValueSender<T>& sender) { attachTo (sender); }
    GestureLog() = default;

    void attachTo (agui::ValueSender<T>& sender)
    {
        sender.onGestureBegin = [this] { trace += '('; };
        sender.onGestureEnd = [this] { trace += ')'; };
        sender.onValueChange = [this] (T value)
        {
            trace += trace.ends_with ('v') ? "" : "v";
            last = value;
        };
    }

    std::string trace;
    T last {};
};

/** A widget in the middle of a window, with room around it to click on. */
struct Stage
{
    Stage (juce::Component& widget, int width, int height, float scale = 1.0f)
        : window (arrange (widget, width, height), { 300, 300 }, scale)
    {}

    juce::Point<int> emptySpot() const { return pointIn (panel, 10, 10); }

    juce::Component panel;
    TestWindow window;

private:
    juce::Component& arrange (juce::Component& widget, int width, int height)
    {
        panel.setSize (400, 300);
        panel.setWantsKeyboardFocus (true);
        panel.addAndMakeVisible (widget);
        widget.centreWithSize (width, height);
        return panel;
    }
};

inline agui::DialogWindow* openDialog()
{
    return dynamic_cast<agui::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
}

/** Ends the open dialog and returns its title; empty if there is none. */
inline juce::String answerDialog (int result)
{
    auto* dialog = openDialog();
    const auto title = dialog != nullptr ? dialog->getName() : juce::String();

    if (dialog != nullptr)
        dialog->exitModalState (result);

    pumpMessages();
    return title;
}

inline auto isExactly (juce::Colour wanted)
{
    return [wanted] (juce::Colour colour) { return colour == wanted; };
}
} // namespace test
