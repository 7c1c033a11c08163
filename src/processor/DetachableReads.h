#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

/** Reads that may never end, each on a thread of its own, whose results are handed on while their owner lives.

    A read that has not ended when its owner goes is left to itself, and the file that holds this code stays loaded
    until the process ends: the read's thread comes back into this code whenever the read returns, even after the
    host has unloaded the plug-in. Reads that have ended are joined, so a plug-in that never met a stalled read
    unloads whole.
*/
class DetachableReads final
{
public:
    DetachableReads();

    /** Joins the reads that have ended, and leaves the others to themselves as above. Returns at once. */
    ~DetachableReads();

    DetachableReads (const DetachableReads&) = delete;
    DetachableReads& operator= (const DetachableReads&) = delete;

    /** Runs `read` on a thread of its own, and then `handOn` on that thread, unless this object is gone by then.
        `handOn` runs before this object's destructor returns, or never: it may post to the message thread.
    */
    void start (std::function<void()> read, std::function<void()> handOn);

    /** How many reads have not ended. */
    int running() const;

private:
    struct Shared;
    struct Read;

    void joinEnded();

    const std::shared_ptr<Shared> shared;
    std::vector<std::shared_ptr<Read>> reads;
};
