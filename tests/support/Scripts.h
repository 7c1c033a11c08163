#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace test
{
/** What a Python script of the source tree, such as "tests/app/fixtures/check_settings.py", prints, errors included.
    Trimmed; "no python3" if it could not be started. */
juce::String runPythonScript (const std::string& relativePath, const juce::StringArray& arguments);
} // namespace test
