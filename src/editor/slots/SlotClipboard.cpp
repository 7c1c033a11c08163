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

void pasteState (const CabSlot& slot, const juce::String& base64)
{
    dsp1d::DumpObj pasted;

    if (!miniwl::succeeds ([&] { pasted.loadFromBase64 (base64); }))
        return;

    const std::scoped_lock edit (slot.processor.getEditLock());
    auto& cabinets = slot.processor.getIrGroup();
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
    const auto kind = text.upToFirstOccurrenceOf (separator, false, false);
    const auto payload = text.fromFirstOccurrenceOf (separator, false, false);

    if (payload.contains (separator))
        return;

    if (kind == fileKind && juce::File::isAbsolutePath (payload))
        slot.load (juce::File (payload));
    else if (kind == stateKind)
        miniwl::succeeds ([&] { pasteState (slot, payload); });
}
} // namespace slot_clipboard
