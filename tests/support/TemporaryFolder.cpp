#include "support/TemporaryFolder.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

namespace test
{
TemporaryFolder::TemporaryFolder()
{
    auto name = (std::filesystem::temp_directory_path() / "marnivault-XXXXXX").string();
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
    const auto previous = std::exchange (limit.rlim_cur, maxBytes);
    setrlimit (RLIMIT_FSIZE, &limit);
    return previous;
}
} // namespace

ScopedFileSizeLimit::ScopedFileSizeLimit (unsigned long maxBytes)
    : previousLimit (exchangeFileSizeLimit (maxBytes)), previousHandler (std::signal (SIGXFSZ, SIG_IGN))
{}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    exchangeFileSizeLimit (previousLimit);
    std::signal (SIGXFSZ, previousHandler);
}
} // namespace test
