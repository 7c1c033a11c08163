#pragma once

namespace miniwl
{
/** A value that the process's exit leaves as it is, for statics that the module's threads may still use while the
    process's statics go, or that the process's end would otherwise wait on. Its end destroys nothing: a value that
    owns memory must let go of it once it is empty, or the module's unloading leaks it. */
template <typename Value>
union Lasting
{
    Lasting() : value() {}
    ~Lasting() {}
    Value value;
};
} // namespace miniwl
