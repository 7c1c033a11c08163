#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test
{
/** A folder on a file system of the test's own, served through the kernel's FUSE device, in which the reads of chosen
    files stall as in a network folder that has stopped answering: the reader waits in the kernel until the folder
    lets go. Everything else (looking up, opening, and listing unless asked otherwise) answers at once. Mounting needs
    the right to, which root has. The thread that makes the folder, and those that it starts later, see it; others
    may not.

    A process of its own serves the folder, so that a test that dies while one of its threads waits on a read still
    ends: the server fails every read that has waited for `maxStall`, and ends with the test.
*/
class StalledFolder
{
public:
    struct File
    {
        std::string name, contents;
        bool stalls; ///< Its reads wait; it has the size of `contents` all the same.
    };

    /** Mounts the folder with these files at a new folder inside `parent`; with `listingStalls`, reading the folder's
        list of files stalls as a read does. Throws std::system_error where mounting is refused. */
    StalledFolder (const std::filesystem::path& parent, std::vector<File> files, bool listingStalls = false);

    /** Lets go and unmounts. */
    ~StalledFolder();

    StalledFolder (const StalledFolder&) = delete;
    StalledFolder& operator= (const StalledFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return mountPoint; }

    /** How many reads are waiting now. */
    int stalledReads() const;

    /** The ids of the threads whose reads have stalled, in the order they came, also those let go since. */
    std::vector<int> stalledThreads() const;

    /** How many reads failed by themselves, with an I/O error, after `maxStall` without `letGo`. */
    int overlongStalls() const;

    static constexpr std::chrono::seconds maxStall { 60 };

    /** Every read that waits, and every later one of a file that stalls, fails with an I/O error. */
    void letGo();

private:
    struct Shared;

    void wakeServer() const;

    std::filesystem::path mountPoint;
    std::vector<File> files;
    bool listingStalls;
    Shared* shared = nullptr;
    int wake = -1;
    pid_t server = -1;
};
} // namespace test
