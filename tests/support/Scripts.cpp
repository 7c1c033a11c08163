/*
 * Runs a script as a child process and reads its output until it ends, so a script that hangs
 * blocks the caller.
 */
#include "support/Scripts.h"

#include "support/Folders.h"

namespace test
{
juce::String runPythonScript (const std::string& relativePath, const juce::StringArray& arguments)
{
    juce::StringArray command { "python3", juce::String (sourcePath (relativePath)) };
    command.addArray (arguments);

    juce::ChildProcess python;
    return python.start (command) ? python.readAllProcessOutput().trim() : "no python3";
}
} // namespace test
