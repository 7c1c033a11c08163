#pragma once

namespace platform
{
/** The operating system's id of the calling thread. */
int currentThreadId() noexcept;

/** Calls a function as each thread that asked for it ends, on that thread, after the last it did of its own work.

    A thread_local with a destructor would do the same, but it keeps its whole module loaded for as long as any thread
    that made one lives, so a plug-in closed by its host would stay until the process ends and then end after the
    host's own teardown. This keeps no module loaded, and once it has ended no thread that ends later calls into it.
    Made and ended with the module; `watchThisThread` from any thread. */
class ThreadEndCall
{
public:
    using Function = void (*) (void* value);

    explicit ThreadEndCall (Function) noexcept;
    ~ThreadEndCall();
    ThreadEndCall (const ThreadEndCall&) = delete;
    ThreadEndCall& operator= (const ThreadEndCall&) = delete;

    /** False when the system had no key left to give: then nothing is ever called. */
    bool watches() const noexcept { return watching; }

    /** The calling thread's end calls the function once, with the latest value given here (not null). */
    void watchThisThread (void* value) noexcept;

    /** The value this thread gave, or null. */
    void* valueOfThisThread() const noexcept;

private:
    unsigned key = 0;
    bool watching = false;
};

/** While it lives, the calling thread takes no SIGPIPE, and neither does any thread that it starts meanwhile, for the
    whole of that thread's life: a write of theirs to a pipe or a socket whose reader has gone fails with EPIPE instead
    of ending the process. For a plug-in in a host's process, whose X server can die between a client's look for what
    it can read and the write that follows: then only the write tells. Held around the start of the plug-in's own
    threads, and on a host's thread around a call that may write to the server. At its end the calling thread drops the
    signal that it raised meanwhile, if none was pending before and the process takes it as the end, and takes SIGPIPE
    as it did before; the rest of its mask is left as it is then. Made and ended on one thread. */
class WithoutPipeSignal
{
public:
    WithoutPipeSignal() noexcept;
    ~WithoutPipeSignal();
    WithoutPipeSignal (const WithoutPipeSignal&) = delete;
    WithoutPipeSignal& operator= (const WithoutPipeSignal&) = delete;

private:
    bool blockedBefore = false;
    bool pendingBefore = false;
};
} // namespace platform
