#pragma once

#include "core/messaging/MListener.h"

#include <functional>

namespace agui
{
/** The subject side of a style object: tells whoever shows it that it looks different now. Message thread only. */
class RepaintCallback : public miniwl::MListenerManger
{
public:
    class Listener : public virtual miniwl::MListener
    {
    public:
        virtual void repaintRequested (RepaintCallback& /*source*/) {}
    };

    /** Runs `onRepaint`, then calls every listener, newest first. */
    void notify();

    std::function<void()> onRepaint;

protected:
    /** The usual setter of a style object: stores and notifies, but only on a real change. */
    template <typename T>
    void setAndNotify (T& member, const T& newValue)
    {
        if (member == newValue)
            return;

        member = newValue;
        notify();
    }
};
} // namespace agui
