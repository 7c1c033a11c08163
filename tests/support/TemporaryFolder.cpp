/*
 * Changes part of the test's surroundings in a constructor and undoes it in the destructor. The
 * guards for the environment, the file size limit and the capabilities save the earlier state
 * first, so nested ones must end in reverse order to restore it.
 */
#include "support/TemporaryFolder.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test
{
TemporaryFolder::TemporaryFolder()
{
    auto name = (std::filesystem::temp_directory_path() / "marnivault-XXXXXX").string();
    // mkdtemp replaces the X's in place, so name then holds the real path.
    if (mkdtemp (name.data()) == nullptr)
        throw std::runtime_error ("no temporary folder");
    root = juce::File (juce::String (name));
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all (path(), ignored);
}

std::string TemporaryFolder::path (const juce::String& relativePath) const
{
    return file (relativePath).getFullPathName().toStdString();
}

ScopedEnvironment::ScopedEnvironment (std::string variable, const std::optional<std::string>& value)
    : name (std::move (variable))
{
    // A variable that was not set leaves previous empty, and the destructor then unsets it instead
    // of making it an empty string.
    if (const auto* current = std::getenv (name.c_str()))
        previous = current;
    set (value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    set (previous);
}

void ScopedEnvironment::set (const std::optional<std::string>& value) const
{
    if (value)
        setenv (name.c_str(), value->c_str(), 1);
    else
        unsetenv (name.c_str());
}

namespace
{
rlim_t exchangeFileSizeLimit (rlim_t maxBytes)
{
    rlimit limit {};
    getrlimit (RLIMIT_FSIZE, &limit);
    // Only the soft limit changes: an unprivileged process could not raise a lowered hard limit
    // again.
    const auto previous = std::exchange (limit.rlim_cur, maxBytes);
    setrlimit (RLIMIT_FSIZE, &limit);
    return previous;
}
} // namespace

// Ignoring SIGXFSZ, which ends a process by default, makes a write beyond the limit fail with
// EFBIG instead.
ScopedFileSizeLimit::ScopedFileSizeLimit (unsigned long maxBytes)
    : previousLimit (exchangeFileSizeLimit (maxBytes)), previousHandler (std::signal (SIGXFSZ, SIG_IGN))
{}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    // The limit goes back first, so that the old handler is not in place while the small limit
    // still holds.
    exchangeFileSizeLimit (previousLimit);
    std::signal (SIGXFSZ, previousHandler);
}
namespace
{
struct Capabilities
{
    // Pid 0 means the calling thread. Version 3 spreads the capabilities over two 32-bit words,
    // hence two data entries.
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
};

Capabilities readCapabilities()
{
    Capabilities capabilities;
    syscall (SYS_capget, &capabilities.header, capabilities.data);
    return capabilities;
}

void setEffective (const std::uint32_t (&effective)[2])
{
    auto capabilities = readCapabilities();

    for (int word = 0; word < 2; ++word)
        capabilities.data[word].effective = effective[word];

    syscall (SYS_capset, &capabilities.header, capabilities.data);
}
} // namespace

ScopedPermissionChecks::ScopedPermissionChecks()
{
    const auto capabilities = readCapabilities();
    std::uint32_t effective[2] {};

    for (int word = 0; word < 2; ++word)
        effective[word] = previousEffective[word] = capabilities.data[word].effective;

    // Both bits lie in word 0. The permitted set keeps them, which lets the destructor make them
    // effective again.
    effective[0] &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    setEffective (effective);
}

ScopedPermissionChecks::~ScopedPermissionChecks()
{
    setEffective (previousEffective);
}
} // namespace test
