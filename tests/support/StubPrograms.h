#pragma once

#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"

#include <string>
#include <vector>

namespace test
{
/** Replaces PATH with a folder of stand-ins, such as "xdg-open", that only record their arguments. */
class StubPrograms
{
public:
    void add (const juce::String& name, int exitCode = 0) const
    {
        const auto record = recordOf (name).getFullPathName();
        const auto script = "#!/bin/sh\nprintf '%s\\n' \"$@\" >'" + record + ".part'\n/bin/mv '" + record + ".part' '"
                            + record + "'\nexit " + juce::String (exitCode) + "\n";
        folder.file (name).replaceWithText (script, false, false, "\n");
        folder.file (name).setExecutePermission (true);
    }

    bool hasRun (const juce::String& name) const { return recordOf (name).exists(); }

    /** Waits for the program to run, and forgets that run. Empty if it never does. */
    std::vector<std::string> takeArguments (const juce::String& name) const
    {
        std::vector<std::string> arguments;
        if (pumpUntil ([&] { return hasRun (name); }))
            for (const auto& line : juce::StringArray::fromLines (recordOf (name).loadFileAsString().trimEnd()))
                arguments.push_back (line.toStdString());
        recordOf (name).deleteFile();
        return arguments;
    }

private:
    juce::File recordOf (const juce::String& name) const { return folder.file (name + ".arguments"); }

    TemporaryFolder folder;
    ScopedEnvironment searchPath { "PATH", folder.path() };
};
} // namespace test
