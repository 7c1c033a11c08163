#include "core/streams/RegularFileStream.h"

namespace basekit
{
namespace
{
constexpr int bufferBytes = 32768;
}

std::unique_ptr<juce::InputStream> RegularFileStream::open (const juce::File& file)
{
    std::unique_ptr<RegularFileStream> stream (new RegularFileStream());

    if (stream->handle.open (file.getFullPathName().toStdString(), platform::FileHandle::Mode::readRegular))
        return nullptr;

    // A header is read a few bytes at a time.
    return std::make_unique<juce::BufferedInputStream> (stream.release(), bufferBytes, true);
}

int RegularFileStream::read (void* destination, int maxBytes)
{
    if (maxBytes <= 0)
        return 0;

    const auto transfer = handle.read (destination, static_cast<std::size_t> (maxBytes));
    position += static_cast<juce::int64> (transfer.bytes);
    return static_cast<int> (transfer.bytes);
}

bool RegularFileStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < 0 || handle.seek (newPosition))
        return false;

    position = newPosition;
    return true;
}
} // namespace basekit
