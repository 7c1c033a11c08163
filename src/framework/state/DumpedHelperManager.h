#pragma once

#include "framework/state/DumpObj.h"

#include <cstring>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

namespace dsp1d
{
/** The codec of one stored type. It holds no state, and serves all threads at once. */
class DumpObj::DumpedHelper
{
public:
    virtual ~DumpedHelper() = default;

    /** Appends the value's bytes. */
    virtual void encode (const void* value, miniwl::ByteArray& out) const = 0;

    /** The value is all that the reader has left. False if that does not fit the type; reading past it throws. */
    virtual bool decode (void* target, miniwl::ByteArrayReader& reader) const = 0;
};

/** The name and the codec of every type that a `DumpObj` can hold. Thread-safe. */
class DumpObj::DumpedHelperManager
{
public:
    struct Codec
    {
        juce::String typeName;
        std::shared_ptr<const DumpedHelper> helper;
    };

    /** Starts with the built-in types. */
    DumpedHelperManager();

    /** The one that `DumpObj` uses. It lives until the module is unloaded. */
    static DumpedHelperManager& get();

    void add (const std::type_info& type, const juce::String& typeName, std::unique_ptr<DumpedHelper> helper);

    /** Throws `miniwl::MErrorCode::notFound`. */
    Codec find (const std::type_info& type) const;

private:
    mutable std::shared_mutex mutex;
    std::unordered_map<std::type_index, Codec> codecs;
};

/** For an int32 that precedes the bytes it describes: leaves room for it, lets `append` add those bytes, and returns
    where they start. */
template <typename Append>
int appendAfterPlaceholder (miniwl::ByteArray& out, Append append)
{
    out.appendValue (0);
    const int start = out.size();
    append();
    return start;
}

inline void fillPlaceholder (miniwl::ByteArray& out, int start, int value) noexcept
{
    std::memcpy (out.data() + start - sizeof value, &value, sizeof value);
}
} // namespace dsp1d
