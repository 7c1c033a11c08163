/*
 * Hands interface calls on to another object through references that are taken at construction and
 * released at destruction. Counted queries for one interface and holds the result, or null where
 * the object has none. UnitInfo and ConnectionPoint are bases built on it: they answer their
 * interface's own calls but leave queryInterface(), addRef() and release() to the class that
 * derives from them, so that several such bases share one count.
 */
#pragma once

#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <utility>

/** The interfaces that the entry's component and controller hand on to JUCE's as they are, but for a program's name
    asked for into no buffer and a message without a list of attributes, which JUCE's would write or read through:
    those are refused. Each keeps a counted reference to the interface of JUCE's object that it calls; its own count
    of users is the final class's. */
namespace vst3forwarding
{
/** A counted reference to one interface of another object. */
template <typename Interface>
class Counted
{
public:
    Counted() = default;
    // A successful queryInterface() has already added the reference, so it is taken over without
    // an addRef(). `object` itself is not kept.
    explicit Counted (Steinberg::FUnknown* object) noexcept
    {
        // Set back to null on failure, whatever the query left in it, so that the test by operator
        // bool can be relied on and the destructor releases nothing.
        if (object == nullptr
            || object->queryInterface (Interface::iid, reinterpret_cast<void**> (&held)) != Steinberg::kResultOk)
            held = nullptr;
    }
    ~Counted()
    {
        if (held != nullptr)
            held->release();
    }
    // A copy would release the same single reference a second time. Deleting these rules out moves
    // too, so a Counted stays where it was made.
    Counted (const Counted&) = delete;
    Counted& operator= (const Counted&) = delete;

    // Makes no check for null: test an interface that the object may lack by operator bool first.
    Interface* operator->() const noexcept { return held; }
    // Adds no reference, so the pointer is good only while this object, or another reference,
    // keeps the interface alive.
    Interface* get() const noexcept { return held; }
    explicit operator bool() const noexcept { return held != nullptr; }

private:
    Interface* held = nullptr;
};

class UnitInfo : public Steinberg::Vst::IUnitInfo
{
public:
    // The calls below use `units` untested, so `inner` must offer IUnitInfo.
    explicit UnitInfo (Steinberg::FUnknown* inner) : units (inner) {}

    Steinberg::int32 PLUGIN_API getUnitCount() override { return units->getUnitCount(); }
    Steinberg::tresult PLUGIN_API getUnitInfo (Steinberg::int32 index, Steinberg::Vst::UnitInfo& info) override
    {
        return units->getUnitInfo (index, info);
    }
    Steinberg::int32 PLUGIN_API getProgramListCount() override { return units->getProgramListCount(); }
    Steinberg::tresult PLUGIN_API getProgramListInfo (Steinberg::int32 index,
                                                      Steinberg::Vst::ProgramListInfo& info) override
    {
        return units->getProgramListInfo (index, info);
    }
    Steinberg::tresult PLUGIN_API getProgramName (Steinberg::Vst::ProgramListID list, Steinberg::int32 program,
                                                  Steinberg::Vst::String128 name) override
    {
        // The buffer is the caller's to provide; the list and program numbers are passed on
        // unchecked, for the inner object to judge.
        return name == nullptr ? Steinberg::kInvalidArgument : units->getProgramName (list, program, name);
    }
    Steinberg::tresult PLUGIN_API getProgramInfo (Steinberg::Vst::ProgramListID list, Steinberg::int32 program,
                                                  Steinberg::Vst::CString attribute,
                                                  Steinberg::Vst::String128 value) override
    {
        return units->getProgramInfo (list, program, attribute, value);
    }
    Steinberg::tresult PLUGIN_API hasProgramPitchNames (Steinberg::Vst::ProgramListID list,
                                                        Steinberg::int32 program) override
    {
        return units->hasProgramPitchNames (list, program);
    }
    Steinberg::tresult PLUGIN_API getProgramPitchName (Steinberg::Vst::ProgramListID list, Steinberg::int32 program,
                                                       Steinberg::int16 pitch, Steinberg::Vst::String128 name) override
    {
        return units->getProgramPitchName (list, program, pitch, name);
    }
    Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override { return units->getSelectedUnit(); }
    Steinberg::tresult PLUGIN_API selectUnit (Steinberg::Vst::UnitID unit) override { return units->selectUnit (unit); }
    Steinberg::tresult PLUGIN_API getUnitByBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction,
                                                Steinberg::int32 bus, Steinberg::int32 channel,
                                                Steinberg::Vst::UnitID& unit) override
    {
        return units->getUnitByBus (type, direction, bus, channel, unit);
    }
    Steinberg::tresult PLUGIN_API setUnitProgramData (Steinberg::int32 listOrUnit, Steinberg::int32 program,
                                                      Steinberg::IBStream* data) override
    {
        return units->setUnitProgramData (listOrUnit, program, data);
    }

private:
    Counted<Steinberg::Vst::IUnitInfo> units;
};

// A derived class may override notify() to take some messages for itself and pass the rest to this
// one by its qualified name, as a plain call would come back to the override.
class ConnectionPoint : public Steinberg::Vst::IConnectionPoint
{
public:
    explicit ConnectionPoint (Steinberg::FUnknown* inner) : point (inner) {}

    // `other` goes on as the caller gave it, so the inner object is connected to that very
    // pointer, and disconnect() must be given the same one.
    Steinberg::tresult PLUGIN_API connect (IConnectionPoint* other) override { return point->connect (other); }
    Steinberg::tresult PLUGIN_API disconnect (IConnectionPoint* other) override { return point->disconnect (other); }
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override
    {
        // The null test comes first so that getAttributes() is never called on a null message.
        // Such a message goes on to the inner object, whose answer is returned; only a message
        // that exists but has no attributes is refused here.
        return message != nullptr && message->getAttributes() == nullptr ? Steinberg::kInvalidArgument
                                                                         : point->notify (message);
    }

private:
    Counted<Steinberg::Vst::IConnectionPoint> point;
};
} // namespace vst3forwarding
