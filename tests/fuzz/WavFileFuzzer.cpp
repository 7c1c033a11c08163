// Gives arbitrary bytes to the header check and to the sample reader.

#include "core/Exception.h"
#include "framework/wav/WavFile.h"
#include "framework/wav/WavHeader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    try
    {
        juce::MemoryInputStream stream (data, size, false);

        if (dsp1d::parseWavHeader (stream).dataOffset > stream.getTotalLength())
            std::abort();
    }
    catch (const miniwl::Exception&)
    {}

    try
    {
        const auto samples = dsp1d::readWavMemory (data, size);

        if (std::int64_t { samples.rows() } * samples.length() > static_cast<std::int64_t> (size))
            std::abort();
    }
    catch (int)
    {}

    return 0;
}
