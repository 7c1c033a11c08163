#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

/** The VST3 component's state as a host hands it over, read whole and checked before JUCE's wrapper parses any of it.

    The wrapper writes a header ("VstW", 8, 1, bypass), a bank chunk header of 160 bytes ("CcnK", size + 152, "FBCh",
    version 2, the plug-in's code, its version, zeros, the chunk size) and the chunk: the processor's image followed by
    the wrapper's private block (eight zero bytes, the block, its size as eight little-endian bytes, and
    "JUCEPrivateData"). It also reads a bare bank, a whole preset file ("VST3", a list of chunks whose "Comp" entry is
    such a stream) and a bare image. Every one of its readers trusts the sizes it finds; a size that lies sends it past
    the end of the data. Message thread, or any thread that the host uses for state. */
namespace vst3state
{
/** More than the product's largest state many times over: eight responses of the longest length and the spectra of
    the EQ match take a few megabytes. A stream that gives more is not a state of ours, or never ends. */
constexpr std::size_t maxStateBytes = std::size_t { 256 } << 20;

/** All that the stream holds from its start, or nothing if it does not seek there, gives more than `maxStateBytes` or
    answers a read with more bytes than were asked for. A read that fails ends the data. Throws `std::bad_alloc`. */
std::optional<std::vector<char>> readWhole (Steinberg::IBStream&);

/** The state in exactly the form that the wrapper writes, with the same image and private block, or nothing if any
    size in its framing points beyond its data, or it holds no image. Throws `std::bad_alloc`. */
std::optional<std::vector<char>> wellFramed (std::span<const char> state);

/** A stream over bytes that it does not own, for handing a checked state to the wrapper. It can be read, sought and
    measured, not written. Lives on the stack of the call that uses it; its count of users deletes nothing. */
class ReadOnlyStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    explicit ReadOnlyStream (std::span<const char> bytesToRead) noexcept : bytes (bytesToRead) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void*, Steinberg::int32, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;
    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64) override { return Steinberg::kResultFalse; }

private:
    std::span<const char> bytes;
    std::size_t position = 0;
};
} // namespace vst3state
