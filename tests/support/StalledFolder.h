#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test
{
/** A folder on a file system of the test's own, served from this process through the kernel's FUSE device, in which
    the reads of chosen files stall as in a network folder that has stopped answering: the reader waits in the kernel
    until the folder lets go. Everything else (listing, looking up, opening) answers at once. Mounting needs the right
    to, which root has. The thread that makes the folder, and those it starts later, see it; others may not.
*/
class StalledFolder
{
public:
    /** Mounts the folder, empty, at a new folder inside `parent`. Throws std::system_error where mounting is refused.
     */
    explicit StalledFolder (const std::filesystem::path& parent);

    /** Lets go and unmounts. */
    ~StalledFolder();

    StalledFolder (const StalledFolder&) = delete;
    StalledFolder& operator= (const StalledFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return mountPoint; }

    /** A file that reads as `contents`, or whose reads stall if `stalls`; it has the size of `contents` either way. */
    void addFile (const std::string& name, const std::string& contents, bool stalls);

    /** How many reads are waiting now. */
    int stalledReads() const;

    /** The ids of the threads whose reads have stalled, in the order they came, also those let go since. */
    std::vector<int> stalledThreads() const;

    /** Every read that waits, and every later one of a file that stalls, fails with an I/O error. */
    void letGo();

private:
    struct File
    {
        std::string name, contents;
        bool stalls;
    };

    void serve();
    void answer (const void* request, std::size_t length);
    void reply (std::uint64_t unique, int error, const void* body = nullptr, std::size_t size = 0);
    const File* fileOf (std::uint64_t node) const;

    std::filesystem::path mountPoint;
    int device = -1, wake = -1;

    mutable std::mutex mutex;
    std::vector<File> files;
    std::vector<std::uint64_t> waiting;
    std::vector<int> readers;
    bool free = false;

    std::thread server;
};
} // namespace test
