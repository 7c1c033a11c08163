#pragma once

#include "cabinet/shaping/GuitarCabinetMutation.h"
#include "cabinet/shaping/GuitarCabinetPosAndDis.h"
#include "cabinet/slots/HandOffConvolver.h"
#include "cabinet/slots/HistorySize.h"
#include "framework/chain/SignalChainModule.h"
#include "framework/ir/IRDisplayer.h"
#include "framework/params/EditLock.h"

#include <functional>
#include <optional>
#include <span>

namespace er3
{
/** The first stage of a slot: holds the user's impulse response, shapes it offline, and convolves with the result.
    Without a response it passes its input through.

    The shaping goes: resample, normalise, mutation, second microphone, microphone position, smooth.

    Edits are for any thread but the audio thread. They take the plug-in's edit lock, and do not interrupt the sound.
    Whoever prepares the module or saves its state holds the edit lock already.
*/
class GuitarIRLoader final : public dsp1d::SignalChainModule<double>, private dsp1d::AParam::Listener
{
public:
    /** The shaping parameters, in the order of the chain. */
    enum class Param
    {
        normalize,
        mutations,
        mirtMix,
        position,
        distance,
        smooth
    };

    /** A slot plays at most the first this many samples of its response, and nothing past this many seconds, counted
        at the response's own rate, so that it plays the same part of it at every session rate; and at most two
        channels. Wherever the response came from: a WAV file, a ".cwav" file or a state. The 65536 samples are a WAV
        file's rule; the seconds keep a response of a low rate from stretching into minutes, and mind only rates
        below 21846 Hz. The samples kept for saving stay whole.
    */
    static constexpr int maxIrSamples = 65536;
    static constexpr double maxIrSeconds = HistorySize::longestResponseSeconds;

    /** The built-in IRs must outlive the loader, and be prepared for a new rate before it is. So must the input of
        the group that the loader plays in, if any, which its group writes each block to before the loader plays it;
        see HandOffConvolver, which `slot`, the loader's place in the group, is handed to.
    */
    GuitarIRLoader (GuitarCabinetPosAndDis::SharedIRs&, GuitarCabinetMutation::SharedIRs&, juce::String name,
                    dsp1d::EditLock = {}, SlotGroupInput* group = nullptr, int slot = 0);
    ~GuitarIRLoader() override;

    const dsp1d::AParam::Ptr& getParam (Param) const noexcept;

    /** Hold the edit lock while using either: a host may be loading a state on another thread. */
    dsp1d::ImpulseResponse& irProcessorChain() noexcept { return response; }
    const dsp1d::IRDisplayer& displayProcessor() const noexcept { return *displayer; }

    /** These throw as the loads of `ImpulseResponse` do, and as the shaping of the new response at the present rate
        does (see rebuildProcessedIR()), and then keep the response that was there. Of a WAV file, two channels and
        `maxLength` samples are kept; of a ".cwav" file, everything. The `contents` are the file's bytes, read already.
    */
    void loadWavFile (const juce::File&, int maxLength);
    void loadCwavFile (const juce::File&);
    void loadWavFile (const juce::File&, const miniwl::ByteArray& contents, int maxLength);
    void loadCwavFile (const juce::File&, const miniwl::ByteArray& contents);
    void restoreIR (const dsp1d::DumpObj&);

    /** The raw samples and their source, for restoreIR(). */
    dsp1d::DumpObj saveIR() const;

    /** Throws whatever restoreIR() would throw for this state, and changes nothing. */
    static void checkIR (const dsp1d::DumpObj&);

    /** The same for the module's additional state. */
    void checkAdditionalState (const dsp1d::DumpObj&) const override;

    void clearIR();

    /** A new loader's: no IR. */
    void resetAdditionalState() override { clearIR(); }
    dsp1d::DumpObj defaultAdditionalState() const override;

    /** In mono mode, the default, only the left input is convolved. */
    void setStereo (bool on);

    /** Rebuilds the convolution for the calls the host has settled on, if another plan fits them; see
        HandOffConvolver::replan(). Not on the audio thread; hold the edit lock. Returns whether it did.
    */
    bool replanConvolution() { return convolver.replan(); }

    /** Any thread, without waiting: how many samples the latest response rings for at the session's rate, as shaped;
        see HandOffConvolver::ringingLength(). */
    int ringingLength (double liftDb = 0.0) const noexcept { return convolver.ringingLength (liftDb); }

    /** Any thread, without waiting: false if replanConvolution() would do nothing. */
    bool mayReplanConvolution() const noexcept { return convolver.mayReplan(); }

    /** Brings the sound up to date with `irProcessorChain`. Cheap if nothing has changed. Throws as the shaping does
        (for want of memory, or for a response that cannot be resampled to the rate), and the integer 3 for one that
        it takes past the float range; the sound then stays as it was. A shaping parameter that moves, and a prepare,
        never throw for it: they keep the sound, and say so through whenShapingFails(). */
    void rebuildProcessedIR();

    /** `told` is called when a shaping parameter that moved, or a prepare, could not shape the response anew and the
        slot plays on as it was; on that thread (the message thread or the host's, never the audio thread), under the
        edit lock. Once for a run of such failures: not again until a shaping succeeds. Set it before the loader is
        shared between threads. */
    void whenShapingFails (std::function<void()> told) { shapingFailed = std::move (told); }

    /** Calls `changes`, and rebuilds once afterwards, even if it throws. The loads that it makes leave the shaping to
        that rebuild, or to shapeSideBySide() before it.
    */
    void editTogether (const std::function<void()>& changes);

    /** For shapeSideBySide(): the rate that each loader was prepared for. */
    static constexpr double preparedRate = 0.0;

    /** Shapes the responses of these loaders for their next rebuilds at `sampleRate`, side by side on threads of their
        own, so that a state that changes every slot loads in about the time of its longest response, and a new rate
        reshapes them as fast. For the owner of the loaders, while it holds the edit lock and their rebuilds: within an
        editTogether() of each, or in a prepare before theirs; not on the audio thread. A response that fails to shape
        is left to its rebuild, which meets the failure again.

        With `handOver`, each thread also hands the response it shaped to that loader's convolver, which its rebuild
        then finds done: only where the rebuilds follow with nothing between, and the loaders are prepared already.
        Without it, the sound changes only at the rebuilds.
    */
    static void shapeSideBySide (std::span<GuitarIRLoader* const>, double sampleRate = preparedRate,
                                 bool handOver = false) noexcept;

    /** Calls `prepare`, which prepares these loaders among other modules; their responses are then shaped for the new
        rate and handed to their convolvers side by side, and each slot that fails plays on what it played, as a
        prepare of its own has it do. For the owner of the loaders, while it holds the edit lock. Throws what `prepare`
        throws, after the loaders that it prepared have their responses back.
    */
    static void prepareSideBySide (std::span<GuitarIRLoader* const>, const std::function<void()>& prepare);

private:
    void onPrepare (const dsp1d::ProcessSpec&) override;
    void onReset (bool) override { convolver.reset(); }
    void snapSmoothing() override { convolver.reset(); }
    void process (const dsp1d::SignalChainContext&) override;
    dsp1d::DumpObj getAdditionalState() override;
    void setAdditionalState (const dsp1d::DumpObj&) override;
    void parameterChanged (dsp1d::AParam*) override;
    void load (const std::function<void()>& loading);
    bool rebuildOrKeep();
    void finishPrepare();

    const dsp1d::EditLock editLock;
    const miniwl::RefPtr<dsp1d::IRDisplayer> displayer;
    dsp1d::ImpulseResponse response;
    bool stereo = false;
    bool rebuildsHeld = false;
    bool failingToShape = false;
    bool preparesHeld = false, preparedUnbuilt = false; // For prepareSideBySide().

    // What shapeSideBySide() handed to the convolver, for the next rebuild, which hands it over only if it differs.
    struct HandedOver
    {
        const float* data;
        int stride, rows, length, offset;
        bool stereo;
        bool operator== (const HandedOver&) const = default;
    };
    static HandedOver handedOverOf (dsp1d::AudioBufferView<const float>, bool stereo) noexcept;
    std::optional<HandedOver> handedOver;
    std::function<void()> shapingFailed;
    SlotGroupInput* const group;
    HandOffConvolver convolver;
};
} // namespace er3
