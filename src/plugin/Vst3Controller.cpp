/*
 * Stands between a VST3 host and JUCE's edit controller: each call here is checked or adjusted,
 * then handed on through the interfaces queried once at construction. Parameter calls swap an
 * unusable number for the value JUCE's controller holds now, or drop it, before JUCE's sees it.
 * Views are made on the message thread and share the controller's end, so that it can outlast this
 * object.
 */
#include "plugin/Vst3Controller.h"

#include "plugin/KeptMachinery.h"
#include "plugin/Vst3View.h"

#include <cmath>

using namespace Steinberg;

Vst3Controller::Vst3Controller (FUnknown* juceController)
    : UnitInfo (juceController),
      ConnectionPoint (juceController),
      identity (juceController),
      edits (juceController),
      edits2 (juceController),
      midi (juceController),
      channelContext (juceController),
      end (std::make_shared<Vst3ControllerEnd> (juceController))
{}

tresult PLUGIN_API Vst3Controller::queryInterface (const TUID iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    // Several bases derive from FUnknown, so one path is chosen and kept: a host may compare these
    // pointers to tell whether two interfaces are of one object.
    QUERY_INTERFACE (iid, object, FUnknown::iid, Vst::IEditController)
    QUERY_INTERFACE (iid, object, IPluginBase::iid, Vst::IEditController)
    QUERY_INTERFACE (iid, object, Vst::IEditController::iid, Vst::IEditController)
    QUERY_INTERFACE (iid, object, Vst::IUnitInfo::iid, Vst::IUnitInfo)
    QUERY_INTERFACE (iid, object, Vst::IConnectionPoint::iid, Vst::IConnectionPoint)
    if (edits2)
        QUERY_INTERFACE (iid, object, Vst::IEditController2::iid, Vst::IEditController2)
    if (midi)
        QUERY_INTERFACE (iid, object, Vst::IMidiMapping::iid, Vst::IMidiMapping)
    if (channelContext)
        QUERY_INTERFACE (iid, object, Vst::ChannelContext::IInfoListener::iid, Vst::ChannelContext::IInfoListener)

    // The wrapper's own interfaces, by which its component finds it.
    return identity->queryInterface (iid, object);
}

uint32 PLUGIN_API Vst3Controller::release()
{
    // The count is copied out because the object, and the counter with it, may be gone by the
    // return.
    const auto left = --users;
    if (left == 0)
        delete this;
    return left;
}

IPlugView* PLUGIN_API Vst3Controller::createView (FIDString name)
{
    if (KeptMachinery::displayIsLost())
        return nullptr;

    // JUCE's editor takes the message manager's lock as it makes its window's content, which the view then asks
    // about its size.
    Vst3View* view = nullptr;
    // The lambda writes to the local `view`, so the call must have finished before this returns.
    // It stays null if JUCE's makes no view.
    KeptMachinery::onMessageThread (
        [&]
        {
            if (auto* const juceView = edits->createView (name))
            {
                // The new view must hold its own reference, as the one that createView() gave is
                // let go of next.
                view = new Vst3View (juceView, end);
                juceView->release();
            }
        });
    return view;
}

tresult PLUGIN_API Vst3Controller::setParamNormalized (Vst::ParamID id, Vst::ParamValue value)
{
    return !std::isfinite (value) ? kResultOk : edits->setParamNormalized (id, value);
}

tresult PLUGIN_API Vst3Controller::getParameterInfo (int32 index, Vst::ParameterInfo& info)
{
    // With 3 parameters, 0 to 2 pass, while -1 and 3 are refused.
    return index < 0 || index >= edits->getParameterCount() ? kInvalidArgument : edits->getParameterInfo (index, info);
}

tresult PLUGIN_API Vst3Controller::getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 text)
{
    if (text == nullptr)
        return kInvalidArgument;

    return edits->getParamStringByValue (id, !std::isfinite (value) ? edits->getParamNormalized (id) : value, text);
}

tresult PLUGIN_API Vst3Controller::getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value)
{
    return text == nullptr ? kInvalidArgument : edits->getParamValueByString (id, text, value);
}

Vst::ParamValue PLUGIN_API Vst3Controller::normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue value)
{
    return edits->normalizedParamToPlain (id, !std::isfinite (value) ? edits->getParamNormalized (id) : value);
}

Vst::ParamValue PLUGIN_API Vst3Controller::plainParamToNormalized (Vst::ParamID id, Vst::ParamValue plain)
{
    // Only NaN is replaced here; an infinite plain value goes on to JUCE's conversion.
    return std::isnan (plain) ? edits->getParamNormalized (id) : edits->plainParamToNormalized (id, plain);
}
