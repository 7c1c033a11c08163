#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace dsp1d
{
/** A module's recursive lock: its own, or that of the surface it belongs to, so that one lock covers a sub-graph. */
class SharedCriticalSection
{
public:
    /** Uses the section of `other` from now on, or a fresh one if that is null. No other thread may be using this one.
     */
    void shareFrom (const SharedCriticalSection* other)
    {
        section = other != nullptr ? other->section : std::make_shared<juce::CriticalSection>();
    }

    const juce::CriticalSection& get() const noexcept { return *section; }

private:
    std::shared_ptr<juce::CriticalSection> section = std::make_shared<juce::CriticalSection>();
};

/** Waits for a module's lock and holds it for a scope. The module is silent meanwhile, so never on the audio thread. */
class ModuleLock
{
public:
    explicit ModuleLock (const SharedCriticalSection& lock) noexcept : guard (lock.get()) {}

private:
    const juce::ScopedLock guard;
};
} // namespace dsp1d
