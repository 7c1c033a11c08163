#pragma once

#include "core/containers/ChainedHashMap.h"
#include "core/containers/ObjectPool.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace basekit
{
/** The hash of an int is its magnitude; other keys are hashed as in ChainedHashMap. */
struct DefaultHashFunctions : miniwl::DefaultChainHash
{
    using DefaultChainHash::operator();

    std::uint64_t operator() (int key) const noexcept
    {
        return static_cast<std::uint64_t> (std::abs (std::int64_t { key }));
    }
};

/** Takes the nodes of a map from the process-wide pool of their type. */
template <typename Node>
class PooledNodes
{
public:
    template <typename... Args>
    Node* create (Args&&... args)
    {
        const auto giveBack = [this] (Node* storage) { pool->giveBack (storage); };
        std::unique_ptr<Node, decltype (giveBack)> storage (pool->take(), giveBack);
        std::construct_at (storage.get(), std::forward<Args> (args)...);
        return storage.release();
    }

    void destroy (Node* node) noexcept
    {
        std::destroy_at (node);
        pool->giveBack (node);
    }

private:
    RefCountHolder<ObjectPool<Node>> pool = RefCountSingleton<ObjectPool<Node>>::get();
};

/** A ChainedHashMap whose entries come from an ObjectPool, so that filling and clearing it again and again allocates
    nothing. The first map of a type creates that pool, which takes 2 MB: never on the audio thread. */
template <typename Key, typename Value, typename Hash = DefaultHashFunctions>
using HashMap = ChainedHashMap<Key, Value, Hash, PooledNodes>;
} // namespace basekit
