#pragma once

namespace miniwl
{
/** A node of an intrusive, circular, doubly linked list of T, which derives from it. A plain ListObj serves as the
    list's head. A node that is in no list points to itself. Never allocates; not thread-safe. */
template <typename T>
class ListObj
{
public:
    ListObj() noexcept = default;
    ListObj (const ListObj&) = delete;
    ListObj& operator= (const ListObj&) = delete;
    ~ListObj() { unlink(); }

    /** For a node: whether it is in a list. For a head: whether the list holds anything. */
    bool isLinked() const noexcept { return next != this; }

    void unlink() noexcept
    {
        prev->next = next;
        next->prev = prev;
        next = prev = this;
    }

    /** Moves this node from wherever it is to the tail of a list. */
    void appendTo (ListObj& head) noexcept
    {
        unlink();
        prev = head.prev;
        next = &head;
        prev->next = head.prev = this;
    }

    /** For a head: the oldest element, or null. */
    T* first() const noexcept { return isLinked() ? static_cast<T*> (next) : nullptr; }

private:
    ListObj* next = this;
    ListObj* prev = this;
};
} // namespace miniwl
