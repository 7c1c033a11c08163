#pragma once

#include "core/containers/RingQueue.h"
#include "core/memory/Heap.h"
#include "core/memory/RefObj.h"

#include <atomic>
#include <memory>

namespace basekit
{
/** Hands out raw storage for objects of type T, to any thread. It allocates a block of entries at a time and frees
    nothing before it dies, so a warm pool never touches the heap. */
template <typename T, int entriesPerBlock = 4096>
class ObjectPool : public RefCountObject
{
public:
    ObjectPool() { addBlock(); }

    ~ObjectPool() override
    {
        while (auto* block = blocks.pop())
            miniwl::alignedFree (block);
    }

    /** Storage for one T, which the caller constructs. */
    T* take()
    {
        for (;; addBlock())
            if (auto* entry = freeEntries.pop())
                return static_cast<T*> (entry);
    }

    /** Takes back storage whose T the caller has destroyed. */
    void giveBack (T* entry) { freeEntries.push (entry); }

    int getNumBlocks() const noexcept { return numBlocks.load(); }

private:
    static constexpr int log2BlockSlots = 11, log2EntrySlots = 17;

    void addBlock()
    {
        std::unique_ptr<void, miniwl::AlignedDeleter> block (
            miniwl::alignedMalloc (sizeof (T) * entriesPerBlock, alignof (T)));
        blocks.push (block.get());
        ++numBlocks;

        auto* entries = static_cast<T*> (block.release());
        for (int i = 0; i < entriesPerBlock; ++i)
            freeEntries.push (entries + i);
    }

    RingQueue blocks { log2BlockSlots };
    RingQueue freeEntries { log2EntrySlots };
    std::atomic<int> numBlocks { 0 };
};

/** One counted T for the process, created on first use. It lives until the module is unloaded and the last holder
    has let go. */
template <typename T>
struct RefCountSingleton
{
    static RefCountHolder<T> get()
    {
        static const auto instance = miniwl::makeRef<T>();
        return instance;
    }
};
} // namespace basekit
