#pragma once

#include "gui/text/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace equi
{
/** Gives stock JUCE widgets the editor's font. The sizes of a handle's parts are those of `HandleTab`. */
class EQUILookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Made on first use, on any thread. */
    static EQUILookAndFeel& instance()
    {
        static EQUILookAndFeel lookAndFeel;
        return lookAndFeel;
    }

private:
    EQUILookAndFeel()
    {
        const auto font = agui::Fonts::getMediumFont();
        setDefaultSansSerifTypeface (juce::Typeface::createSystemTypefaceFor (font.data(), font.size()));
    }
};
} // namespace equi
