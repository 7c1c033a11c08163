#pragma once

#include <memory>
#include <mutex>

namespace dsp1d
{
/** One plug-in's recursive lock, which serialises the host's state and prepare calls, on whatever thread they come,
    against the message thread's edits. Take it with `std::scoped_lock`, before any module lock, and never on the audio
    thread.

    Copies are handles to the same lock, so a parameter may outlive its plug-in. A default-constructed one locks
   nothing.
*/
class EditLock
{
public:
    static EditLock create()
    {
        EditLock created;
        created.mutex = std::make_shared<std::recursive_mutex>();
        return created;
    }

    void lock() const
    {
        if (mutex != nullptr)
            mutex->lock();
    }

    void unlock() const
    {
        if (mutex != nullptr)
            mutex->unlock();
    }

private:
    std::shared_ptr<std::recursive_mutex> mutex;
};
} // namespace dsp1d
