#pragma once

/** A value that the process's exit leaves as it is, for statics that the module's threads may still use while the
    process's statics go, or that the process's end would otherwise wait on. */
template <typename Value>
union Lasting
{
    Lasting() : value() {}
    ~Lasting() {}
    Value value;
};
