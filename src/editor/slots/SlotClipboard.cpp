/*
 * Turns a slot into tagged text and applies such text to a slot. Both describe functions join a
 * kind and a payload with the separator; paste splits them again and either loads the named file
 * or hands the base 64 state to pasteState, which puts the slot's former state back if the new one
 * cannot be read.
 */
#include "editor/slots/SlotClipboard.h"

#include "core/Succeeds.h"

namespace slot_clipboard
{
namespace
{
constexpr auto commonPrefix = "mvl", fileKind = "mvl_lp_1", stateKind = "mvl_lp_2", separator = "_f-l-a-g_";

juce::String compose (const char* kind, const juce::String& payload)
{
    return juce::String (kind) + separator + payload;
}

/** The pieces between the separators and after the last, empty ones included. */
juce::StringArray splitByString (juce::String text, const juce::String& separator)
{
    juce::StringArray pieces;

    // For "a", separator, "b" the loop adds "a", shortens the text to "b" and ends; the "b" is
    // added after it.
    for (int at = text.indexOf (separator); at >= 0; at = text.indexOf (separator))
    {
        pieces.add (text.substring (0, at));
        text = text.substring (at + separator.length());
    }

    pieces.add (text);
    return pieces;
}

void pasteState (const CabSlot& slot, const juce::String& base64)
{
    dsp1d::DumpObj pasted;

    // Decoded before the lock is taken, so text that cannot be decoded never touches the slot.
    if (!miniwl::succeeds ([&] { pasted.loadFromBase64 (base64); }))
        return;

    const std::scoped_lock edit (slot.processor.getEditLock());
    auto& cabinets = slot.processor.getIrGroup();
    // A read may fail partway, so this copy is put back then; that path returns before the history
    // gains an entry.
    const auto before = cabinets.writeSlotState (slot.index);

    if (!miniwl::succeeds ([&] { cabinets.readSlotState (slot.index, pasted); }))
        return cabinets.readSlotState (slot.index, before);

    auto& controller = slot.processor.getController();
    controller.touchIrDataFlag();
    slot.processor.pushHistory();
    controller.notifyCabinetChanged (slot.index);
}
} // namespace

juce::String describeIrFile (const CabSlot& slot)
{
    return compose (fileKind, slot.file().getFullPathName());
}

juce::String describeIrAndParams (const CabSlot& slot)
{
    using enum er3::SlotParam;
    return compose (stateKind, slot.processor.getIrGroup().writeSlotState (slot.index, { mute, solo }).toBase64());
}

bool mayBeSlotText (const juce::String& text)
{
    return text.startsWith (commonPrefix);
}

void paste (const CabSlot& slot, const juce::String& text)
{
    const auto pieces = splitByString (text, separator);

    // No separator gives one piece and two separators give three; both are refused.
    if (pieces.size() != 2)
        return;

    const auto& kind = pieces[0];
    const auto& payload = pieces[1];

    if (kind == fileKind && juce::File::isAbsolutePath (payload))
        slot.load (juce::File (payload));
    else if (kind == stateKind)
        miniwl::succeeds ([&] { pasteState (slot, payload); });
}
} // namespace slot_clipboard
