#pragma once

#include "editor/slots/CabSlot.h"

/** A slot as clipboard text, which another slot, instance or project can take in. There are two kinds:

        mvl_lp_1_f-l-a-g_PATH     the IR's file
        mvl_lp_2_f-l-a-g_STATE    the IR's samples and the slot's parameters but for mute and solo, as a
                                  `dsp1d::DumpObj` in JUCE's base 64
*/
namespace slot_clipboard
{
juce::String describeIrFile (const CabSlot& slot);
juce::String describeIrAndParams (const CabSlot& slot);

/** A first look, for enabling a menu item. */
bool mayBeSlotText (const juce::String& text);

/** Applies either kind as one undo step. Text that is malformed or damaged changes nothing. */
void paste (const CabSlot& slot, const juce::String& text);
} // namespace slot_clipboard
