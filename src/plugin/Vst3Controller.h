#pragma once

#include "plugin/Vst3ControllerEnd.h"
#include "plugin/Vst3Forwarding.h"
#include "plugin/Vst3TailNotice.h"

#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <atomic>
#include <memory>

/** The edit controller that a VST3 host gets: JUCE's, except that a parameter value that is not a finite number is
   taken as the parameter's current value, as the processor takes it, and that a parameter's index outside the
   parameters, or a text asked for into no buffer or read from none, is refused (kInvalidArgument). JUCE's controller
   stores a value that is not a number, and reads it back to the host and to the editor; it takes an infinite one as an
   end of the range. Once the X server has gone away it makes no editor (see KeptMachinery::displayIsLost()). Its end
   waits for the window's content of an editor that outlives the editor's removal (see Vst3ControllerEnd). Message
   thread, as the rules say for a controller. */
class Vst3Controller final : public Steinberg::Vst::IEditController,
                             public Steinberg::Vst::IEditController2,
                             public Steinberg::Vst::IMidiMapping,
                             public Steinberg::Vst::ChannelContext::IInfoListener,
                             public vst3forwarding::UnitInfo,
                             public vst3forwarding::ConnectionPoint
{
public:
    /** Takes a reference to JUCE's controller. */
    explicit Vst3Controller (Steinberg::FUnknown* juceController);

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++users; }
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override
    {
        return end->initialize (context);
    }
    Steinberg::tresult PLUGIN_API terminate() override { return end->terminate(); }

    Steinberg::tresult PLUGIN_API setComponentState (Steinberg::IBStream* state) override
    {
        return edits->setComponentState (state);
    }
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override { return edits->setState (state); }
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override { return edits->getState (state); }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return edits->getParameterCount(); }
    Steinberg::tresult PLUGIN_API getParameterInfo (Steinberg::int32 index,
                                                    Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
                                                         Steinberg::Vst::String128 text) override;
    Steinberg::tresult PLUGIN_API getParamValueByString (Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* text,
                                                         Steinberg::Vst::ParamValue& value) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain (Steinberg::Vst::ParamID id,
                                                                  Steinberg::Vst::ParamValue value) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized (Steinberg::Vst::ParamID id,
                                                                  Steinberg::Vst::ParamValue plain) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized (Steinberg::Vst::ParamID id) override
    {
        return edits->getParamNormalized (id);
    }
    Steinberg::tresult PLUGIN_API setParamNormalized (Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API setComponentHandler (Steinberg::Vst::IComponentHandler* handler) override
    {
        host = handler;
        return edits->setComponentHandler (handler);
    }

    // IConnectionPoint: the component's notice of a new tail is for the host.
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override
    {
        return vst3tail::handle (message, host.load()) ? Steinberg::kResultOk : ConnectionPoint::notify (message);
    }
    Steinberg::IPlugView* PLUGIN_API createView (Steinberg::FIDString name) override;

    Steinberg::tresult PLUGIN_API setKnobMode (Steinberg::Vst::KnobMode mode) override
    {
        return edits2 ? edits2->setKnobMode (mode) : Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API openHelp (Steinberg::TBool onlyCheck) override
    {
        return edits2 ? edits2->openHelp (onlyCheck) : Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API openAboutBox (Steinberg::TBool onlyCheck) override
    {
        return edits2 ? edits2->openAboutBox (onlyCheck) : Steinberg::kNotImplemented;
    }

    Steinberg::tresult PLUGIN_API getMidiControllerAssignment (Steinberg::int32 bus, Steinberg::int16 channel,
                                                               Steinberg::Vst::CtrlNumber number,
                                                               Steinberg::Vst::ParamID& id) override
    {
        return midi ? midi->getMidiControllerAssignment (bus, channel, number, id) : Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API setChannelContextInfos (Steinberg::Vst::IAttributeList* list) override
    {
        return channelContext ? channelContext->setChannelContextInfos (list) : Steinberg::kNotImplemented;
    }

private:
    std::atomic<Steinberg::uint32> users { 1 };
    vst3forwarding::Counted<Steinberg::FUnknown> identity;
    vst3forwarding::Counted<Steinberg::Vst::IEditController> edits;
    vst3forwarding::Counted<Steinberg::Vst::IEditController2> edits2;
    vst3forwarding::Counted<Steinberg::Vst::IMidiMapping> midi;
    vst3forwarding::Counted<Steinberg::Vst::ChannelContext::IInfoListener> channelContext;
    const std::shared_ptr<Vst3ControllerEnd> end;

    // The host's, which JUCE's controller keeps a reference to as long as this one could use it. The host hands it
    // over on its own thread, and the notice of a new tail comes on the message thread.
    std::atomic<Steinberg::Vst::IComponentHandler*> host = nullptr;
};
