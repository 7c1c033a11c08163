#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace platform
{
/** An open file, unbuffered. It is not inherited by child processes. Nothing here throws; paths are UTF-8. */
class FileHandle
{
public:
    enum class Mode
    {
        read,
        readRegular, ///< Refuses at once, with `not_supported`, what is no regular file: a FIFO, a device, a socket.
        write,       ///< Creates the file when it is missing; keeps what it holds.
        createNew    ///< For writing; fails when the name is taken.
    };

    /** How far a read or write got, and why it stopped early, if it failed. */
    struct Transfer
    {
        std::size_t bytes = 0;
        std::error_code error;
    };

    FileHandle() = default;
    FileHandle (const FileHandle&) = delete;
    FileHandle& operator= (const FileHandle&) = delete;
    ~FileHandle() { close(); }

    /** Opens at position 0. A directory is refused. */
    std::error_code open (const std::string& path, Mode mode) noexcept;
    bool isOpen() const noexcept { return descriptor >= 0; }

    /** Some file systems report a full disk only here. */
    std::error_code close() noexcept;

    /** Gives fewer bytes than asked for only at the end of the file or on an error. */
    Transfer read (void* destination, std::size_t size) noexcept;
    Transfer write (const void* source, std::size_t size) noexcept;

    std::error_code seek (std::int64_t position) noexcept;
    std::int64_t size() const noexcept;

    /** Waits until the written bytes are on the disk. */
    std::error_code sync() noexcept;

private:
    int descriptor = -1;
};

/** The error of the system call that has just failed on this thread. */
std::error_code lastError() noexcept;
} // namespace platform
