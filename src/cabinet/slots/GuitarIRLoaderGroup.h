#pragma once

#include "cabinet/mixer/GuitarCabinetSpaceMixer.h"
#include "cabinet/slots/GuitarIRLoader.h"
#include "cabinet/slots/SlotParam.h"
#include "framework/chain/SignalChainSurface.h"

#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace er3
{
/** The cabinets: slots that play side by side on one input, weighted by the mixer and summed into the room.
    A new group has every slot off, and so is silent. A thread of its own rebuilds the slots' convolution when the
   host's calls settle on lengths that another partition plan fits.

    Edits are for any thread but the audio thread. They take the plug-in's edit lock, and do not interrupt the sound.
    Whoever prepares the group or saves its state holds the edit lock already. Slots count from 0.
*/
class GuitarIRLoaderGroup final : public dsp1d::SignalChainSurface<double>, private dsp1d::AParam::Listener
{
public:
    /** At most `MixerGeometry::maxCorners` slots. Their parameters are named "IR0 Gain" and so on. */
    GuitarIRLoaderGroup (const juce::String& name, int numSlots, dsp1d::EditLock = {});
    ~GuitarIRLoaderGroup() override;

    int numLoaders() const noexcept;

    /** These three return null for a slot or a type that does not exist. */
    GuitarIRLoader* getLoader (int slot) const noexcept;
    dsp1d::AParam::Ptr getSlotParam (int slot, SlotParam) const noexcept;
    dsp1d::AParam::Ptr getGroupParam (GroupParam) const noexcept;

    GuitarCabinetSpaceMixer& getSpaceMixer() const noexcept;

    /** A slot's settings and its IR, for the clipboard. Empty for a slot that does not exist. */
    dsp1d::DumpObj writeSlotState (int slot, const std::vector<SlotParam>& excluded = {}) const;

    /** Applies what the state holds. A damaged entry throws as `DumpObj` does; those before it stay applied. */
    void readSlotState (int slot, const dsp1d::DumpObj&);

    /** Returns a slot's settings to their defaults. It keeps its IR, and stays enabled, muted or soloed. */
    void resetSlot (int slot);

    /** Sets every loaded slot's "Phase Time" and "Phase Invert" so that the peaks of the IRs coincide. */
    void alignSlots();

    /** Calls `changes`, and only then rebuilds the IRs that it affected. For setting many parameters at once. */
    void editTogether (const std::function<void()>& changes);

    using SignalChainSurface::loadState;
    void loadState (const dsp1d::DumpObj&, dsp1d::StateLoad&) override;
    void resetAdditionalState() override;

    /** Any thread, without waiting: how many samples the cabinets ring for after an impulse, at the session's rate.
        That is the longest of the slots that are heard, each its response after its delay, and then the room; 0 while
        no slot is heard. Each response is counted until it falls below the floor with its tail lifted by `liftDb`,
        the gains after the cabinets, and by the boosts of the slots' gains that follow it (see
        `dsp1d::RingingLadder`), and, while the room is heard, by as much as the room's reflections may add up (see
        GuitarCabinetRoomReverb::liftDb()); cuts are not counted, so that a quieter slot never rings for less. */
    int ringingLength (double liftDb = 0.0) const noexcept;

    /** Any thread, without waiting: the largest gain above 0 dB of a slot that is heard, in decibels, or 0. */
    double boostDb() const noexcept;

    /** Rebuilds at once the slots' convolution that the group's own thread would rebuild at its next look, for the
        calls heard so far. Not on the audio thread. Returns how many slots it rebuilt.
    */
    int replanNow();

private:
    struct Guts;

    void onPrepare (const dsp1d::ProcessSpec&) override;
    void onReset (bool soft) override;
    void snapSmoothing() override;
    void process (const dsp1d::SignalChainContext&) override;
    void parameterChanged (dsp1d::AParam*) override;

    void replanWhileAlive (const std::stop_token&);
    void addRoom();
    void addSlot (int index);
    void editFromSlot (int first, const std::function<void()>& changes);
    void withSlotLoaders (const std::function<void (std::span<GuitarIRLoader* const>)>& use);

    const dsp1d::EditLock editLock;
    const std::unique_ptr<Guts> guts;
};
} // namespace er3
