#pragma once

#include "cabinet/slots/SlotEngine.h"

#include <atomic>
#include <memory>

namespace er3
{
/** Where the thread that builds a slot's engines hands one to the audio thread, and the audio thread hands back those
    it has played out, to be freed where freeing may wait. Lock-free on both sides: the audio thread never waits,
    allocates or frees here.

    One engine at a time is offered, and only the building thread offers, takes back and frees: calls on that side are
    serialised by its owner. Any number of engines may be retired before the next free.
*/
class EngineExchange
{
public:
    EngineExchange() = default;
    ~EngineExchange() { clear(); }

    EngineExchange (const EngineExchange&) = delete;
    EngineExchange& operator= (const EngineExchange&) = delete;

    /** Building thread: hands `engine` over. Whatever was offered before must have been taken or taken back. */
    void offer (std::unique_ptr<SlotEngine> engine) noexcept
    {
        offered.store (engine.release(), std::memory_order_release);
    }

    /** Building thread: the engine offered and not yet taken, which is then never heard, or null if the audio thread
        has taken it.
    */
    std::unique_ptr<SlotEngine> takeBack() noexcept
    {
        return std::unique_ptr<SlotEngine> (offered.exchange (nullptr, std::memory_order_acq_rel));
    }

    /** Building thread: whether an engine offered is still there to take. */
    bool isOffered() const noexcept { return offered.load (std::memory_order_acquire) != nullptr; }

    /** Building thread: frees the engines retired so far. */
    void freeRetired() noexcept
    {
        const std::unique_ptr<SlotEngine> finished (retired.exchange (nullptr, std::memory_order_acquire));
    }

    /** Building thread, with the audio thread stopped: frees whatever is offered or retired. */
    void clear() noexcept
    {
        freeRetired();
        takeBack();
    }

    /** Audio thread: the engine offered, or null. */
    std::unique_ptr<SlotEngine> take() noexcept
    {
        // Most blocks find nothing, and a plain look costs them none of the fence that an exchange is.
        if (offered.load (std::memory_order_relaxed) == nullptr)
            return nullptr;

        return std::unique_ptr<SlotEngine> (offered.exchange (nullptr, std::memory_order_acq_rel));
    }

    /** Audio thread: hands `engine` back to be freed, if there is one. */
    void retire (std::unique_ptr<SlotEngine>& engine) noexcept
    {
        if (engine == nullptr)
            return;

        // The audio thread is the only one that adds to the list, so nothing comes between these two.
        engine->nextRetired.reset (retired.exchange (nullptr, std::memory_order_acquire));
        retired.store (engine.release(), std::memory_order_release);
    }

private:
    std::atomic<SlotEngine*> offered { nullptr }, retired { nullptr };
};
} // namespace er3
