/*
 * Mounts a FUSE file system and forks a child that answers the kernel's requests for it. After the
 * fork the two processes share a few atomics in mapped memory and an eventfd that wakes the child
 * from its poll. A read stalls because the child withholds the reply: it notes the request's id in
 * a table and answers with EIO later, when letGo is called, the bound passes, or the test stops or
 * dies. Whatever the child uses must exist before the fork.
 */
#include "support/StalledFolder.h"

#include <linux/fuse.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace test
{
namespace
{
// Node ids name files towards the kernel: the root is 1, and files[i] is 2 + i.
constexpr std::uint64_t rootNode = FUSE_ROOT_ID, firstFileNode = rootNode + 1;

// The kernel asks for at least this much room for each request, and writes carry at most maxWrite bytes.
constexpr std::size_t maxWrite = 64 * 1024, requestRoom = FUSE_MIN_READ_BUFFER + maxWrite;
constexpr int maxWaiting = 64;

std::system_error lastError (const char* what)
{
    return { errno, std::generic_category(), what };
}

/** The server: a forked copy of the test, which touches only what it was given and allocates nothing, since another
    thread of the test may have held the allocator's lock at the fork. */
class Server
{
public:
    using File = StalledFolder::File;

    struct Waiting
    {
        std::uint64_t unique;
        std::chrono::steady_clock::time_point since;
    };

    // Keeps references to the vectors, so they must outlive it. getpid runs before the fork and so
    // gives the test's own id, against which the child compares getppid.
    Server (int fuseDevice, int wakeEvent, const std::vector<File>& served, bool stallListing,
            std::vector<char>& requestBuffer, std::vector<char>& replyBuffer)
        : device (fuseDevice),
          wake (wakeEvent),
          files (served),
          listingStalls (stallListing),
          request (requestBuffer),
          entries (replyBuffer),
          parent (::getpid())
    {}

    /** In the forked copy, until told to stop, or until the test has gone. Made before the fork. */
    template <typename State>
    void run (State& state)
    {
        for (;;)
        {
            pollfd watched[] { { device, POLLIN, 0 }, { wake, POLLIN, 0 } };

            // Often enough to fail a stall soon after the bound, and to see the test go.
            constexpr int lookMs = 500;
            const int ready = ::poll (watched, 2, lookMs);

            if ((watched[1].revents & POLLIN) != 0)
            {
                std::uint64_t count;
                // Resets the eventfd's counter; left alone, it would make each later poll return
                // at once.
                [[maybe_unused]] const auto taken = ::read (wake, &count, sizeof count);
            }

            // Comes before the return below, so that the readers in the table get their answer
            // before the server stops. Once the test has died the child gets a new parent, and
            // getppid changes.
            failWaiting (state, state.free || state.stop || ::getppid() != parent);

            if (state.stop || ::getppid() != parent || (watched[0].revents & (POLLERR | POLLHUP)) != 0)
                return;

            if (ready <= 0 || (watched[0].revents & POLLIN) == 0)
                continue;

            const auto length = ::read (device, request.data(), request.size());

            // A request that was taken back in the meantime leaves nothing to read.
            if (length < 0 && (errno == ENOENT || errno == EINTR || errno == EAGAIN))
                continue;

            // Other errors, such as ENODEV after the unmount, end the server. The cast keeps the
            // comparison signed: unsigned, a length of -1 would look huge and pass.
            if (length < static_cast<ssize_t> (sizeof (fuse_in_header)))
                return;

            answer (state, static_cast<std::size_t> (length));
        }
    }

private:
    // Fails the overdue reads, or all of them, and closes the gaps in place. With ids 5, 6 and 7
    // waiting and only 5 overdue, 6 and 7 move to slots 0 and 1 and numWaiting becomes 2.
    template <typename State>
    void failWaiting (State& state, bool all)
    {
        const auto now = std::chrono::steady_clock::now();
        int kept = 0;

        for (int i = 0; i < numWaiting; ++i)
        {
            if (all || now - waiting[i].since >= StalledFolder::maxStall)
            {
                // A failure that letGo or stop asked for does not count; one due to the bound, or
                // to the death of the test, does.
                if (!all || !(state.free || state.stop))
                    ++state.overlong;
                reply (waiting[i].unique, -EIO);
            }
            else
            {
                waiting[kept++] = waiting[i];
            }
        }

        numWaiting = kept;
        // Updated after the replies, so a reader may already have returned while stalledReads
        // still counts it.
        state.waiting = numWaiting;
    }

    const File* fileOf (std::uint64_t node) const
    {
        // For the root the subtraction wraps round to a huge index, which the check on node rules
        // out. Three files have ids 2 to 4 and indices 0 to 2; other ids give null.
        const auto index = node - firstFileNode;
        return node >= firstFileNode && index < files.size() ? &files[index] : nullptr;
    }

    // Every answer stays valid for no time, so that nothing the kernel caches can hide a read.
    static fuse_attr attributesOf (std::uint64_t node, std::size_t size)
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

    template <typename Body>
    static Body bodyOf (const char* data, std::size_t length)
    {
        // Copied, not cast, since data may not be aligned for Body. A body shorter than the struct
        // leaves the remaining fields zero.
        Body body {};
        std::memcpy (&body, data, std::min (length, sizeof body));
        return body;
    }

    template <typename State>
    void answer (State& state, std::size_t length)
    {
        fuse_in_header header;
        std::memcpy (&header, request.data(), sizeof header);
        const auto* body = request.data() + sizeof header;
        const auto bodyLength = length - sizeof header;
        const auto* file = fileOf (header.nodeid);

        switch (header.opcode)
        {
            case FUSE_INIT:
            {
                const auto in = bodyOf<fuse_init_in> (body, bodyLength);
                fuse_init_out out {};
                out.major = FUSE_KERNEL_VERSION;
                // Both sides then speak the older protocol: 31 from the kernel and 38 in the
                // header give 31.
                out.minor = std::min<std::uint32_t> (in.minor, FUSE_KERNEL_MINOR_VERSION);
                out.max_readahead = in.max_readahead;
                out.max_background = 16;
                out.congestion_threshold = 12;
                out.max_write = maxWrite;
                out.time_gran = 1;
                // Protocols before minor 23 have a shorter reply, and the kernel checks the
                // length.
                return reply (header.unique, 0, &out, out.minor < 23 ? FUSE_COMPAT_22_INIT_OUT_SIZE : sizeof out);
            }
            case FUSE_LOOKUP:
            {
                const std::string_view name (body, strnlen (body, bodyLength));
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
                const auto in = bodyOf<fuse_read_in> (body, bodyLength);

                if (file == nullptr)
                    return reply (header.unique, -EBADF);

                if (file->stalls)
                    return stall (state, header);

                // At or past the end this yields 0 bytes, which means end of file. With 10 bytes
                // of contents, offset 8 and size 4 give 2 bytes.
                const auto start = std::min<std::size_t> (in.offset, file->contents.size());
                const auto size = std::min<std::size_t> (in.size, file->contents.size() - start);
                return reply (header.unique, 0, file->contents.data() + start, size);
            }
            case FUSE_READDIR:
            {
                if (listingStalls)
                    return stall (state, header);

                const auto in = bodyOf<fuse_read_in> (body, bodyLength);
                const auto room = std::min<std::size_t> (in.size, entries.size());
                std::size_t used = 0;

                // ".", "..", then the files, each entry's offset being the number of the next one.
                for (std::uint64_t index = in.offset; index < files.size() + 2; ++index)
                {
                    const std::string_view name = index == 0   ? "."
                                                  : index == 1 ? ".."
                                                               : std::string_view (files[index - 2].name);
                    // Entries are padded to multiples of 8: 24 bytes before the name and 5 letters
                    // make 29, padded to 32.
                    const auto size = FUSE_DIRENT_ALIGN (FUSE_NAME_OFFSET + name.size());

                    // The rest goes out next time: the kernel continues from the off of the last
                    // entry it took, and an empty reply ends the list.
                    if (used + size > room)
                        break;

                    fuse_dirent entry {};
                    entry.ino = index < 2 ? rootNode : firstFileNode + index - 2;
                    entry.off = index + 1;
                    entry.namelen = static_cast<std::uint32_t> (name.size());
                    entry.type = index < 2 ? DT_DIR : DT_REG;

                    std::memset (entries.data() + used, 0, size);
                    std::memcpy (entries.data() + used, &entry, FUSE_NAME_OFFSET);
                    std::memcpy (entries.data() + used + FUSE_NAME_OFFSET, name.data(), name.size());
                    used += size;
                }

                return reply (header.unique, 0, entries.data(), used);
            }
            case FUSE_RELEASE:
            case FUSE_RELEASEDIR:
            case FUSE_FLUSH: return reply (header.unique, 0);

            // These have no answer.
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
            // A signal to a waiting reader arrives as FUSE_INTERRUPT; ignoring it leaves the read
            // in the table until failWaiting answers it.
            case FUSE_INTERRUPT: return;

            default: return reply (header.unique, -ENOSYS);
        }
    }

    template <typename State>
    void stall (State& state, const fuse_in_header& header)
    {
        // After letGo a new read fails at once. So does a 65th while 64 wait, as the table has no
        // slot left.
        if (state.free || numWaiting == maxWaiting)
            return reply (header.unique, -EIO);

        // The kernel names the thread that asks.
        waiting[numWaiting++] = { header.unique, std::chrono::steady_clock::now() };
        state.waiting = numWaiting;
        // The id is stored before the count that reveals it, so stalledThreads does not read a
        // slot that is still empty. Once all 64 slots are used, later ids are dropped.
        if (const int n = state.numReaders; n < static_cast<int> (std::size (state.readers)))
        {
            state.readers[n] = static_cast<int> (header.pid);
            state.numReaders = n + 1;
        }
    }

    void reply (std::uint64_t unique, int error, const void* body = nullptr, std::size_t size = 0) const
    {
        fuse_out_header header {};
        header.len = static_cast<std::uint32_t> (sizeof header + size);
        header.error = error;
        header.unique = unique;

        // The kernel takes one write as one whole reply, so writev joins header and body without
        // copying them into a common buffer.
        iovec parts[] { { &header, sizeof header }, { const_cast<void*> (body), size } };

        // A reader that has gone meanwhile makes the kernel refuse the answer, which is then owed to no one.
        [[maybe_unused]] const auto written = ::writev (device, parts, size > 0 ? 2 : 1);
    }

    const int device, wake;
    const std::vector<File>& files;
    const bool listingStalls;
    std::vector<char>&request, &entries;
    const pid_t parent;
    Waiting waiting[maxWaiting] {};
    int numWaiting = 0;
};
} // namespace

/** What the server and the test share, in memory that both map. */
struct StalledFolder::Shared
{
    std::atomic<int> waiting { 0 }, overlong { 0 }, numReaders { 0 };
    std::atomic<int> readers[maxWaiting] {};
    std::atomic<bool> free { false }, stop { false };
};

StalledFolder::StalledFolder (const std::filesystem::path& parent, std::vector<File> served, bool stallListing)
    : mountPoint (parent / "stalled"), files (std::move (served)), listingStalls (stallListing)
{
    // Where this thread may have a mount namespace of its own, the mount ends with the test however it ends.
    if (::unshare (CLONE_NEWNS) == 0)
        ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);

    std::filesystem::create_directories (mountPoint);
    const int device = ::open ("/dev/fuse", O_RDWR | O_CLOEXEC);

    if (device < 0)
        throw lastError ("open /dev/fuse");

    // The fd ties the mount to this opened device, from which the server reads. rootmode is octal:
    // 40000 marks a folder.
    const auto options = "fd=" + std::to_string (device) + ",rootmode=40000,user_id=" + std::to_string (::getuid())
                         + ",group_id=" + std::to_string (::getgid());

    if (::mount ("stalled", mountPoint.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    {
        // Made before close, which may overwrite errno.
        const auto error = lastError ("mount");
        ::close (device);
        throw error;
    }

    // MAP_SHARED keeps these pages common to both processes after the fork. Ordinary memory would
    // split into two copies, and the server's counts would never reach the test.
    void* memory = ::mmap (nullptr, sizeof (Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    shared = new (memory) Shared;
    wake = ::eventfd (0, EFD_CLOEXEC);

    // Everything the server uses is made before the fork.
    std::vector<char> request (requestRoom), entries (requestRoom);
    Server serving (device, wake, files, listingStalls, request, entries);
    server = ::fork();

    // Only the forking thread exists in the child. It must leave by _exit: returning would run on
    // as a second copy of the test, with its destructors and exit handlers.
    if (server == 0)
    {
        serving.run (*shared);
        ::_exit (0);
    }

    // The server's copy of the device is then the only one: the connection ends with the server.
    ::close (device);
}

StalledFolder::~StalledFolder()
{
    letGo();
    ::umount2 (mountPoint.c_str(), MNT_DETACH);
    // Set before the wake-up. The other way round, the server could wake, miss the flag and poll
    // again, and waitpid would last until its next look, up to 500 ms later.
    shared->stop = true;
    wakeServer();
    ::waitpid (server, nullptr, 0);
    ::close (wake);
    ::munmap (shared, sizeof (Shared));
    // The overload with an error code does not throw for a folder that cannot be removed, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove (mountPoint, ignored);
}

int StalledFolder::stalledReads() const
{
    return shared->waiting;
}

std::vector<int> StalledFolder::stalledThreads() const
{
    std::vector<int> ids;
    for (int i = 0; i < shared->numReaders; ++i)
        ids.push_back (shared->readers[i]);
    return ids;
}

int StalledFolder::overlongStalls() const
{
    return shared->overlong;
}

// There is no way back: free stays set, so the folder never stalls again. The reads fail when the
// server wakes, which may be after this returns. A second call, as from the destructor, changes
// nothing.
void StalledFolder::letGo()
{
    shared->free = true;
    wakeServer();
}

void StalledFolder::wakeServer() const
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write (wake, &one, sizeof one);
}
} // namespace test
