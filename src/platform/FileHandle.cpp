/*
 * Wraps a POSIX descriptor and turns failed calls into error codes. `open` checks the kind of file
 * after opening it, so the check applies to the very file that is then used. Reads and writes
 * share one loop that carries on after short counts and interruptions. The descriptor is -1
 * whenever nothing is open.
 */
#include "platform/FileHandle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform
{
namespace
{
// With a umask of 022, a new file gets 0644.
constexpr mode_t permissionsBeforeUmask = 0666;

int openFlags (FileHandle::Mode mode) noexcept
{
    switch (mode)
    {
        // There is no O_TRUNC, so old bytes beyond those written remain.
        case FileHandle::Mode::write: return O_WRONLY | O_CREAT;
        case FileHandle::Mode::createNew: return O_WRONLY | O_CREAT | O_EXCL;
        // Without a writer, a FIFO would hold the open until one came.
        case FileHandle::Mode::readRegular: return O_RDONLY | O_NONBLOCK;
        case FileHandle::Mode::read: break;
    }
    return O_RDONLY;
}

/** Repeats `step (bytesDone)` over short counts and signals. */
template <typename Step>
FileHandle::Transfer transferAll (std::size_t size, Step step) noexcept
{
    std::size_t done = 0;
    while (done < size)
    {
        // For 10 bytes, counts of 4, -1 with EINTR, then 6 finish with `done` at 10 and no error.
        const auto count = step (done);
        if (count == 0)
            break;
        if (count > 0)
            done += static_cast<std::size_t> (count);
        else if (errno != EINTR)
            return { done, lastError() };
    }
    return { done, {} };
}
} // namespace

std::error_code lastError() noexcept
{
    // Call this before anything else can change `errno`.
    return { errno, std::generic_category() };
}

std::error_code FileHandle::open (const std::string& path, Mode mode) noexcept
{
    close();
    descriptor = ::open (path.c_str(), openFlags (mode) | O_CLOEXEC, permissionsBeforeUmask);
    if (!isOpen())
        return lastError();

    // Opening a directory for reading succeeds, so it has to be refused here. If `fstat` fails,
    // `info` stays zeroed and `readRegular` refuses the file below.
    if (struct stat info {}; ::fstat (descriptor, &info) == 0 && S_ISDIR (info.st_mode))
    {
        close();
        return std::make_error_code (std::errc::is_a_directory);
    }
    else if (mode == Mode::readRegular && !S_ISREG (info.st_mode))
    {
        close();
        return std::make_error_code (std::errc::not_supported);
    }

    // Reads of a regular file wait for its data, as they should.
    if (mode == Mode::readRegular && ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
    {
        // Saved first, because `close` may overwrite `errno`.
        const auto error = lastError();
        close();
        return error;
    }
    return {};
}

std::error_code FileHandle::close() noexcept
{
    // The descriptor is forgotten even if closing fails: Linux has released the number by then,
    // and a second close could hit another file. Closing again does nothing and gives no error.
    return isOpen() && ::close (std::exchange (descriptor, -1)) != 0 ? lastError() : std::error_code {};
}

FileHandle::Transfer FileHandle::read (void* destination, std::size_t size) noexcept
{
    auto* bytes = static_cast<char*> (destination);
    return transferAll (size, [&] (std::size_t done) { return ::read (descriptor, bytes + done, size - done); });
}

FileHandle::Transfer FileHandle::write (const void* source, std::size_t size) noexcept
{
    const auto* bytes = static_cast<const char*> (source);
    auto result =
        transferAll (size, [&] (std::size_t done) { return ::write (descriptor, bytes + done, size - done); });
    // A count of zero ends the loop without an error. For a read that is the end of the file, but
    // for a write it means bytes were not stored.
    if (result.bytes < size && !result.error)
        result.error = std::make_error_code (std::errc::io_error);
    return result;
}

std::error_code FileHandle::seek (std::int64_t position) noexcept
{
    return ::lseek (descriptor, position, SEEK_SET) < 0 ? lastError() : std::error_code {};
}

std::int64_t FileHandle::size() const noexcept
{
    struct stat info
    {};
    // A failure also gives 0, so it looks like an empty file.
    return ::fstat (descriptor, &info) == 0 ? info.st_size : 0;
}

std::error_code FileHandle::sync() noexcept
{
    // EINVAL: the file is of a kind that has nothing to synchronise.
    return ::fsync (descriptor) != 0 && errno != EINVAL ? lastError() : std::error_code {};
}
} // namespace platform
