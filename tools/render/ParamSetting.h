#pragma once

#include "framework/params/AParam.h"

namespace render
{
/** Carries out "NAME=TEXT", with the name and the text as a host shows them, in any letter case. The unit may be left
    out, a choice may be given by its number, and a switch as "on" or "off".

    A text field makes the best of whatever is typed. This throws a `Failure` instead, for an unknown name, a text that
    is no value, and a value out of range.
*/
void applySetting (const dsp1d::ParamList&, const juce::String& setting);

/** One line for each parameter that `applySetting` takes: its name, and the values it takes. */
juce::StringArray describeSettings (const dsp1d::ParamList&);
} // namespace render
