#pragma once

#include "app/viewmodels/MvlViewModel.h"
#include "cabinet/match/EQMatcher.h"
#include "cabinet/slots/GuitarIRLoaderGroup.h"
#include "eq/metering/LevelMeter.h"
#include "eqmodel/eq/EditController.h"
#include "eqmodel/match/PresetFolders.h"
#include "framework/plugin/APlugin.h"
#include "processor/HostParams.h"
#include "processor/MvlController.h"

#include <functional>
#include <memory>

/** Marnivault as the host sees it: the audio road, its 340 parameters, and its state.

    A new processor starts from the default preset, which it writes if there is none, and imports the factory IRs if
    that has never been done. Whatever the accessors return lives as long as the processor.
*/
class MvlProcessor final : public dsp1d::APlugin<double, 1>
{
public:
    using EditorFactory = std::function<std::unique_ptr<juce::AudioProcessorEditor> (MvlProcessor&)>;

    /** Without a factory the plug-in has no editor. */
    explicit MvlProcessor (EditorFactory = {});
    ~MvlProcessor() override;

    /** "presets" and "presets/default.mvl" in the per-user data folder. Neither need exist. */
    static juce::File getPresetFolder();
    static juce::File getDefaultPresetFile();

    /** Makes the default preset what a first run writes, without touching the live state. False if that fails. */
    bool saveFactoryDefaultPreset() const;

    MvlController& getController() noexcept;
    MvlViewModel& getViewModel() noexcept;
    MvlSettings& getSettings() noexcept;
    er3::GuitarIRLoaderGroup& getIrGroup() noexcept;
    er3::EQMatcher& getEqMatcher() noexcept;
    equi::EqViewModel& getEqViewModel() noexcept;
    equi::EditController& getEqEditController() noexcept;
    eqmatchui::VMGuts& getEqMatchViewModel() noexcept;
    eqmatchui::PresetFolders& getEqMatchPresets() noexcept;

    /** The parts that the last state or preset load could not read, and put to their defaults, one line each in the
        user's words; then forgets them. Empty after a load that lost nothing. Any thread. */
    juce::StringArray takeLostParts();

    /** The slots whose response could not be shaped anew when a shaping setting or the session's rate changed, and
        which play on as they were, one line each in the user's words; then forgets them. Any thread. */
    juce::StringArray takeSlotsKeptAsTheyWere();

    /** Tells its listeners, later on the message thread, that a load lost parts or a slot was kept as it was. */
    juce::ChangeBroadcaster& getLostPartsBroadcaster() noexcept;

    /** Measures the signal that goes into the doubler. */
    LevelMeter& getOutputMeter() noexcept;

    // Parameters. Each is null if there is no such parameter.

    dsp1d::AParam::Ptr getParam (int hostIndex) const;
    dsp1d::AParam::Ptr getIrSlotParam (int slot, er3::SlotParam) const;
    dsp1d::AParam::Ptr getIrGroupParam (er3::GroupParam) const;
    dsp1d::AParam::Ptr getEqMatchParam (er3::EQMatcher::Param) const;

    /** Takes a `dsp1d::ZEQKernel::ParamId`. */
    dsp1d::AParam::Ptr getEqParam (int id) const;

    /** The response of the whole road, less the nonlinear model, to an impulse on both inputs. One channel is the left.

        Message thread. It suspends processing meanwhile, ends a running capture of the matcher, and cuts off what was
        still ringing. Settings and preparation are afterwards what they were. Throws `std::bad_alloc`.
    */
    dsp1d::ABuffer<double> renderImpulseResponse (float sampleRate, int length, int numChannels);

    /** How many samples the road rings for after a full-scale impulse on its input, at the prepared rate, counted
        until its output falls below -100 dBFS (`dsp1d::ringingFloorDb`): the longest slot that is heard, after its
        delay, then the room, the matcher's filter, the EQ's bands as they were last designed in a call, and the
        doubler where they are on. Gains above 0 dB (a slot's, the EQ's bands', the master gain) lift the tails of the
        stages around them, and are counted up to `dsp1d::maxRingingLiftDb`; cuts are not, so a render of a fixed
        state may take it as its length at any lower level. The nonlinear model is not counted, nor the faint noise
        that the convolutions add against denormals, which is there whatever the input. 0 while no slot is heard, 1 for
        an impulse that only passes. Any thread, without waiting.
    */
    int ringingLength() const noexcept;

    /** What the road rings for past the last sample of its input, in seconds at the prepared rate: the tail. */
    double getTailLengthSeconds() const override;

    /** Tells its listeners, on the message thread, within a tenth of a second of ringingLength() growing past the
        shortest it has been since the last time it told them. */
    juce::ChangeBroadcaster& getTailBroadcaster() noexcept;

    bool hasEditor() const override { return editorFactory != nullptr; }

private:
    struct Guts;

    void prepareDSP (double sampleRate, int blockSize, int numInputs, int numOutputs) override;
    void resetDSP() override;
    void process (Output, Input, std::uint64_t position) override;
    juce::AudioProcessorEditor* createUI() override;
    juce::String getPluginName() const override { return "Marnivault"; }
    void addStateExtras (dsp1d::DumpObj&, bool external, bool withBackState) override;
    void applyStateExtras (const dsp1d::DumpObj&, bool withAB, dsp1d::StateLoad&) override;
    bool stateExtrasReadWhole (const dsp1d::DumpObj&) const override;
    void repairStateExtras (dsp1d::DumpObj&, dsp1d::StateLoad&) const override;
    void stateLoaded (const dsp1d::StateLoad&) override;
    bool acceptParamFromState (dsp1d::AParam*, bool withAB) override;

    void loadOrCreateDefaultPreset();

    const EditorFactory editorFactory;
    const std::unique_ptr<Guts> guts;
};
