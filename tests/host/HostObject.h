#pragma once

#include <pluginterfaces/base/funknown.h>

namespace test
{
/** One of a host's own objects that the plug-in is handed, which outlives every use that the plug-in makes of it: it
    answers for FUnknown and for `Interface`, and keeps no count of its users. */
template <typename Interface>
class HostObject : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        QUERY_INTERFACE (iid, object, Steinberg::FUnknown::iid, Interface)
        QUERY_INTERFACE (iid, object, Interface::iid, Interface)
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};
} // namespace test
