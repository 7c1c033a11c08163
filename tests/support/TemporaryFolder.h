#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>

namespace test
{
/** A new, empty folder that is deleted with everything in it. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder (const TemporaryFolder&) = delete;
    TemporaryFolder& operator= (const TemporaryFolder&) = delete;

    const juce::File& folder() const { return root; }
    juce::File file (const juce::String& relativePath) const { return root.getChildFile (relativePath); }
    std::string path (const juce::String& relativePath = {}) const;

private:
    juce::File root;
};

/** Gives an environment variable another value, or none, for a while. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    void set (const std::optional<std::string>& value) const;

    std::string name;
    std::optional<std::string> previous;
};

/** Points the per-user data folder at an empty one. Declare it before whatever uses that folder. */
class TemporaryDataFolder : public TemporaryFolder
{
public:
    /** A file in the plug-in's own data folder. */
    juce::File dataFile (const juce::String& name) const { return file ("Lindqvarnsoft/Marnivault/" + name); }

private:
    ScopedEnvironment configHome { "XDG_CONFIG_HOME", path() };
};

/** Stands in for a full disk: while it lives, no file of this process can grow beyond a size. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (unsigned long maxBytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    unsigned long previousLimit;
    void (*previousHandler) (int);
};

/** While it lives, this thread is refused what the permissions of a file refuse, even when it runs as root. */
class ScopedPermissionChecks
{
public:
    ScopedPermissionChecks();
    ~ScopedPermissionChecks();
    ScopedPermissionChecks (const ScopedPermissionChecks&) = delete;
    ScopedPermissionChecks& operator= (const ScopedPermissionChecks&) = delete;

private:
    std::uint32_t previousEffective[2];
};
} // namespace test
