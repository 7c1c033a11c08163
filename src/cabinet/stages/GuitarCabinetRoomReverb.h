#pragma once

#include "cabinet/data/BuiltInIR.h"
#include "dsp/convolution/IRConvolver.h"
#include "dsp/convolution/Ringing.h"
#include "framework/chain/SignalChainModule.h"

#include <atomic>

namespace er3
{
/** Blends in the reflections of a built-in room, left to left and right to right. Off by default. */
class GuitarCabinetRoomReverb final : public dsp1d::SignalChainModule<double>
{
public:
    /** The room is cut off here at every rate, so it gets shorter as the rate rises. */
    static constexpr int maxIrSamples = 8192;

    GuitarCabinetRoomReverb();

    const dsp1d::AParam::Ptr& getEnabledParam() const noexcept { return getModuleBypass()->enabledParam; }

    /** "Room": from only the input to only the reflections. */
    const dsp1d::AParam::Ptr& getMixParam() const noexcept { return mixParam; }

    /** Any thread, without waiting: how many samples the room rings for at the prepared rate (see
        `dsp1d::ringingLength`), with its tail lifted by `liftDb` (see `dsp1d::RingingLadder`), while it is on and holds
        some reflections, or else 1: it passes the input. */
    int ringingLength (double liftDb = 0.0) const noexcept;

    /** Any thread, without waiting: by how much the room may raise the tail of what it is given (see
        `dsp1d::magnitudeSum`), in decibels, as it blends the input with the reflections: 0 while it passes the
        input. What it is given then rings on in it for as long as the reflections last, which its ringing counts. */
    double liftDb() const noexcept;

private:
    bool isHeard() const noexcept;
    void onPrepare (const dsp1d::ProcessSpec&) override;
    void onReset (bool) override { convolver.reset(); }
    void snapSmoothing() override { convolver.reset(); }
    void process (const dsp1d::SignalChainContext&) override;

    dsp1d::AParam::Ptr mixParam;
    BuiltInIR room { "/GuitarCabinets/ROOM.wav" };
    dsp1d::IRConvolver<float> convolver;
    dsp1d::ABuffer<float> work;
    dsp1d::RingingLadder roomRinging;
    std::atomic<double> reflectionsSum { 0.0 }; // Of the reflections' magnitudes, on the row where it is largest.
};
} // namespace er3
