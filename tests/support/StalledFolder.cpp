#include "support/StalledFolder.h"

#include <linux/fuse.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>

namespace test
{
namespace
{
constexpr std::uint64_t rootNode = FUSE_ROOT_ID, firstFileNode = rootNode + 1;

// The kernel asks for at least this much room for each request, and writes carry at most maxWrite bytes.
constexpr std::size_t maxWrite = 64 * 1024, requestRoom = FUSE_MIN_READ_BUFFER + maxWrite;

// Every answer stays valid for no time, so that nothing the kernel caches can hide a read.
fuse_attr attributesOf (std::uint64_t node, std::size_t size)
{
    fuse_attr attr {};
    attr.ino = node;
    attr.size = size;
    attr.blocks = (size + 511) / 512;
    attr.mtime = attr.ctime = attr.atime = 1'000'000'000;
    attr.mode = node == rootNode ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    attr.nlink = node == rootNode ? 2 : 1;
    attr.uid = ::getuid();
    attr.gid = ::getgid();
    attr.blksize = 4096;
    return attr;
}

std::system_error lastError (const char* what)
{
    return { errno, std::generic_category(), what };
}
} // namespace

StalledFolder::StalledFolder (const std::filesystem::path& parent) : mountPoint (parent / "stalled")
{
    // Where this thread may have a mount namespace of its own, the mount ends with the process however the test ends.
    // Threads that it starts later share it.
    if (::unshare (CLONE_NEWNS) == 0)
        ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);

    std::filesystem::create_directories (mountPoint);
    device = ::open ("/dev/fuse", O_RDWR | O_CLOEXEC);

    if (device < 0)
        throw lastError ("open /dev/fuse");

    const auto options = "fd=" + std::to_string (device) + ",rootmode=40000,user_id=" + std::to_string (::getuid())
                         + ",group_id=" + std::to_string (::getgid());

    if (::mount ("stalled", mountPoint.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    {
        const auto error = lastError ("mount");
        ::close (device);
        throw error;
    }

    wake = ::eventfd (0, EFD_CLOEXEC);
    server = std::thread ([this] { serve(); });
}

StalledFolder::~StalledFolder()
{
    letGo();
    ::umount2 (mountPoint.c_str(), MNT_DETACH);

    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (wake, &one, sizeof one);
    server.join();

    // The last handle on the device ends the connection, and fails whatever still waits.
    ::close (device);
    ::close (wake);
    std::error_code ignored;
    std::filesystem::remove (mountPoint, ignored);
}

void StalledFolder::addFile (const std::string& name, const std::string& contents, bool stalls)
{
    const std::scoped_lock lock (mutex);
    files.push_back ({ name, contents, stalls });
}

int StalledFolder::stalledReads() const
{
    const std::scoped_lock lock (mutex);
    return static_cast<int> (waiting.size());
}

std::vector<int> StalledFolder::stalledThreads() const
{
    const std::scoped_lock lock (mutex);
    return readers;
}

void StalledFolder::letGo()
{
    std::vector<std::uint64_t> released;
    {
        const std::scoped_lock lock (mutex);
        free = true;
        released.swap (waiting);
    }

    for (const auto unique : released)
        reply (unique, -EIO);
}

void StalledFolder::serve()
{
    std::vector<char> request (requestRoom);

    for (;;)
    {
        pollfd watched[] { { device, POLLIN, 0 }, { wake, POLLIN, 0 } };

        if (::poll (watched, 2, -1) < 0 && errno != EINTR)
            return;

        if ((watched[1].revents & POLLIN) != 0 || (watched[0].revents & (POLLERR | POLLHUP)) != 0)
            return;

        if ((watched[0].revents & POLLIN) == 0)
            continue;

        const auto length = ::read (device, request.data(), request.size());

        // A request that was taken back in the meantime leaves nothing to read.
        if (length < 0 && (errno == ENOENT || errno == EINTR || errno == EAGAIN))
            continue;

        if (length < static_cast<ssize_t> (sizeof (fuse_in_header)))
            return;

        answer (request.data(), static_cast<std::size_t> (length));
    }
}

const StalledFolder::File* StalledFolder::fileOf (std::uint64_t node) const
{
    const auto index = node - firstFileNode;
    return node >= firstFileNode && index < files.size() ? &files[index] : nullptr;
}

void StalledFolder::answer (const void* data, std::size_t length)
{
    fuse_in_header header;
    std::memcpy (&header, data, sizeof header);
    const auto* body = static_cast<const char*> (data) + sizeof header;
    const auto bodyLength = length - sizeof header;

    const std::unique_lock lock (mutex);
    const auto* file = fileOf (header.nodeid);

    switch (header.opcode)
    {
        case FUSE_INIT:
        {
            fuse_init_in in {};
            std::memcpy (&in, body, std::min (bodyLength, sizeof in));
            fuse_init_out out {};
            out.major = FUSE_KERNEL_VERSION;
            out.minor = std::min<std::uint32_t> (in.minor, FUSE_KERNEL_MINOR_VERSION);
            out.max_readahead = in.max_readahead;
            out.max_background = 16;
            out.congestion_threshold = 12;
            out.max_write = maxWrite;
            out.time_gran = 1;
            return reply (header.unique, 0, &out, out.minor < 23 ? FUSE_COMPAT_22_INIT_OUT_SIZE : sizeof out);
        }
        case FUSE_LOOKUP:
        {
            const std::string name (body, strnlen (body, bodyLength));
            const auto found = std::ranges::find (files, name, &File::name);

            if (header.nodeid != rootNode || found == files.end())
                return reply (header.unique, -ENOENT);

            const auto node = firstFileNode + static_cast<std::uint64_t> (found - files.begin());
            fuse_entry_out out {};
            out.nodeid = node;
            out.attr = attributesOf (node, found->contents.size());
            return reply (header.unique, 0, &out, sizeof out);
        }
        case FUSE_GETATTR:
        {
            if (header.nodeid != rootNode && file == nullptr)
                return reply (header.unique, -ENOENT);

            fuse_attr_out out {};
            out.attr = attributesOf (header.nodeid, file != nullptr ? file->contents.size() : 0);
            return reply (header.unique, 0, &out, sizeof out);
        }
        case FUSE_OPEN:
        case FUSE_OPENDIR:
        {
            if ((header.opcode == FUSE_OPEN) != (file != nullptr))
                return reply (header.unique, header.opcode == FUSE_OPEN ? -EISDIR : -ENOTDIR);

            // Straight to this server, past the page cache.
            fuse_open_out out {};
            out.open_flags = header.opcode == FUSE_OPEN ? FOPEN_DIRECT_IO : 0;
            return reply (header.unique, 0, &out, sizeof out);
        }
        case FUSE_READ:
        {
            fuse_read_in in {};
            std::memcpy (&in, body, std::min (bodyLength, sizeof in));

            if (file == nullptr)
                return reply (header.unique, -EBADF);

            if (file->stalls)
            {
                if (free)
                    return reply (header.unique, -EIO);

                // The kernel names the thread that asks.
                waiting.push_back (header.unique);
                readers.push_back (static_cast<int> (header.pid));
                return;
            }

            const auto start = std::min<std::size_t> (in.offset, file->contents.size());
            const auto size = std::min<std::size_t> (in.size, file->contents.size() - start);
            return reply (header.unique, 0, file->contents.data() + start, size);
        }
        case FUSE_READDIR:
        {
            fuse_read_in in {};
            std::memcpy (&in, body, std::min (bodyLength, sizeof in));
            std::vector<char> entries;

            // ".", "..", then the files, each entry's offset being the number of the next one.
            for (std::uint64_t index = in.offset; index < files.size() + 2; ++index)
            {
                const auto name = index == 0   ? std::string (".")
                                  : index == 1 ? std::string ("..")
                                               : files[index - 2].name;
                const auto size = FUSE_DIRENT_ALIGN (FUSE_NAME_OFFSET + name.size());

                if (entries.size() + size > in.size)
                    break;

                fuse_dirent entry {};
                entry.ino = index < 2 ? rootNode : firstFileNode + index - 2;
                entry.off = index + 1;
                entry.namelen = static_cast<std::uint32_t> (name.size());
                entry.type = index < 2 ? DT_DIR : DT_REG;

                const auto at = entries.size();
                entries.resize (at + size);
                std::memcpy (entries.data() + at, &entry, FUSE_NAME_OFFSET);
                std::memcpy (entries.data() + at + FUSE_NAME_OFFSET, name.data(), name.size());
            }

            return reply (header.unique, 0, entries.data(), entries.size());
        }
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
        case FUSE_FLUSH: return reply (header.unique, 0);

        // These have no answer.
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT: return;

        default: return reply (header.unique, -ENOSYS);
    }
}

void StalledFolder::reply (std::uint64_t unique, int error, const void* body, std::size_t size)
{
    fuse_out_header header {};
    header.len = static_cast<std::uint32_t> (sizeof header + size);
    header.error = error;
    header.unique = unique;

    iovec parts[] { { &header, sizeof header }, { const_cast<void*> (body), size } };

    // A reader that has gone meanwhile makes the kernel refuse the answer, which is then owed to no one.
    [[maybe_unused]] const auto written = ::writev (device, parts, size > 0 ? 2 : 1);
}
} // namespace test
