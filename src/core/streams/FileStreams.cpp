#include "core/streams/FileStreams.h"

namespace basekit
{
using Mode = platform::FileHandle::Mode;

FileInputStream::FileInputStream (const File& fileToRead)
    : file (fileToRead), status (Result::fromError (handle.open (file.getFullPathName().toStdString(), Mode::read)))
{}

int FileInputStream::read (void* destination, int maxBytes)
{
    if (!handle.isOpen() || maxBytes <= 0)
        return 0;

    const auto [count, error] = handle.read (destination, static_cast<std::size_t> (maxBytes));
    if (error)
        status = Result::fromError (error);
    position += static_cast<std::int64_t> (count);
    return static_cast<int> (count);
}

bool FileInputStream::setPosition (std::int64_t newPosition)
{
    if (handle.seek (newPosition))
        return false;
    position = newPosition;
    return true;
}

FileOutputStream::FileOutputStream (const File& fileToWrite, std::size_t bufferSizeToUse)
    : file (fileToWrite), bufferSize (bufferSizeToUse)
{
    buffer.reserve (bufferSize);
    if (!check (handle.open (file.getFullPathName().toStdString(), Mode::write)))
        return;

    filePosition = handle.size();
    if (!check (handle.seek (filePosition)))
        handle.close();
}

void FileOutputStream::flush()
{
    if (handle.isOpen() && writeBuffer())
        check (handle.sync());
}

bool FileOutputStream::setPosition (std::int64_t newPosition)
{
    if (newPosition == getPosition())
        return true;
    if (!writeBuffer() || handle.seek (newPosition))
        return false;
    filePosition = newPosition;
    return true;
}

bool FileOutputStream::write (const void* data, std::size_t size)
{
    if (!handle.isOpen() || (buffer.size() + size >= bufferSize && !writeBuffer()))
        return false;
    if (size >= bufferSize)
        return writeThrough (data, size);

    buffer.append (static_cast<const char*> (data), size);
    return true;
}

bool FileOutputStream::check (std::error_code error)
{
    if (error)
        status = Result::fromError (error);
    return !error;
}

bool FileOutputStream::writeThrough (const void* data, std::size_t size)
{
    const auto [count, error] = handle.write (data, size);
    filePosition += static_cast<std::int64_t> (count);
    return check (error);
}

bool FileOutputStream::writeBuffer()
{
    const bool written = writeThrough (buffer.data(), buffer.size());
    buffer.clear();
    return written;
}
} // namespace basekit
