#pragma once

#include "core/files/File.h"
#include "core/streams/InputStream.h"
#include "core/streams/OutputStream.h"
#include "platform/FileHandle.h"

#include <string>

namespace basekit
{
/** Reads a file, which it opens at once. */
class FileInputStream : public InputStream
{
public:
    explicit FileInputStream (const File& fileToRead);

    const File& getFile() const noexcept { return file; }

    /** Failed if opening or any read has failed. */
    const Result& getStatus() const noexcept { return status; }

    std::int64_t getTotalLength() override { return handle.size(); }
    bool isExhausted() override { return position >= getTotalLength(); }
    int read (void* destination, int maxBytes) override;
    std::int64_t getPosition() override { return position; }
    bool setPosition (std::int64_t newPosition) override;

private:
    File file;
    platform::FileHandle handle;
    std::int64_t position = 0;
    Result status;
};

/** Writes to a file through a buffer. It opens or creates the file at once and starts at its end.
    To learn whether everything arrived, call flush() and then look at getStatus(). */
class FileOutputStream : public OutputStream
{
public:
    explicit FileOutputStream (const File& fileToWrite, std::size_t bufferSizeToUse = 16384);
    ~FileOutputStream() override { writeBuffer(); }

    const File& getFile() const noexcept { return file; }

    /** Failed if opening, or any write or flush, has failed. */
    const Result& getStatus() const noexcept { return status; }

    /** Waits until the bytes are on the disk. */
    void flush() override;
    bool setPosition (std::int64_t newPosition) override;
    std::int64_t getPosition() override { return filePosition + std::ssize (buffer); }
    bool write (const void* data, std::size_t size) override;

private:
    bool check (std::error_code error);
    bool writeThrough (const void* data, std::size_t size);
    bool writeBuffer();

    File file;
    platform::FileHandle handle;
    Result status;
    std::int64_t filePosition = 0;
    std::size_t bufferSize;
    std::string buffer;
};
} // namespace basekit
