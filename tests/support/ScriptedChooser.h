#pragma once

#include "support/MessagePump.h"
#include "support/TemporaryFolder.h"

#include <cstdlib>

namespace test
{
/** Stands in for the desktop's file dialog, and answers at once. JUCE looks for such a dialog once in a process, so
    make this before the first chooser is constructed. */
class ScriptedChooser
{
public:
    ScriptedChooser()
    {
        const auto program = folder.file ("zenity");
        program.replaceWithText ("#!/bin/sh\ncd \"$(dirname \"$0\")\"\necho \"$OLDPWD $*\" >part\n"
                                 "cat answer\nmv part request\n",
                                 false, false, "\n");
        program.setExecutePermission (true);
    }

    /** What the user picks from now on. Before the first call, and for the empty file, they cancel. */
    void willChoose (const juce::File& file) const { folder.file ("answer").replaceWithText (file.getFullPathName()); }

    /** Waits for the next dialog, and returns its working folder and its arguments as one line. */
    juce::String takeRequest() const
    {
        const auto record = folder.file ("request");
        const auto request = pumpUntil ([&] { return record.exists(); }) ? record.loadFileAsString() : juce::String();
        record.deleteFile();
        return request;
    }

private:
    TemporaryFolder folder;
    ScopedEnvironment searchPath { "PATH", folder.path() + ":" + std::getenv ("PATH") };
};
} // namespace test
