#include "core/singletons/ScopedSingleton.h"

#include <utility>

namespace miniwl::details
{
namespace
{
// These have no destructors, so they are still there while other files' statics are destroyed.
constinit BackoffSpinLock listLock;
constinit DeleteByPriorityBase* head = nullptr;
constinit int scopeCount = 0;
} // namespace

void openScope (std::unique_ptr<DeleteByPriorityBase> node) noexcept
{
    const std::scoped_lock guard (listLock);
    std::unique_ptr<DeleteByPriorityBase> list (head);

    auto* place = &list;
    while (*place != nullptr && (*place)->priority < node->priority)
        place = &(*place)->next;

    node->next = std::move (*place);
    *place = std::move (node);
    head = list.release();
    ++scopeCount;
}

void closeScope() noexcept
{
    // Declared before the guard, so that the objects die, head first, once the lock is free again.
    std::unique_ptr<DeleteByPriorityBase> list;

    const std::scoped_lock guard (listLock);
    if (--scopeCount == 0)
        list.reset (std::exchange (head, nullptr));
}
} // namespace miniwl::details
