#pragma once

#include <juce_core/juce_core.h>

/** What the user is told when loading or saving a cabinet IR does not go as it should. */
struct CabinetWarning
{
    juce::String title, text;

    static CabinetWarning missing (const juce::File& file)
    {
        return { "Cabinet IR File does not exist",
                 "File " + quoted (file) + " does not exist. Please select another cabinet file." };
    }

    static CabinetWarning unreadable (const juce::File& file)
    {
        return { "Cabinet IR File cannot be opened",
                 "File " + quoted (file) + " cannot be opened. Please ensure you have permission to read it." };
    }

    static CabinetWarning invalid (const juce::File& file)
    {
        return { "Invalid Cabinet IR File", "Failed to identify valid audio content from file " + quoted (file)
                                                + ". It will not be used as cabinet IR." };
    }

    static CabinetWarning trimmed (float seconds)
    {
        return { "Cabinet will be Trimmed",
                 "The length of the file you want is " + juce::String (seconds, 1)
                     + " seconds which is much longer than a regular cabinet IR. It will be trimmed." };
    }

    static CabinetWarning tooManyChannels (int count)
    {
        return {
            "Multiple Channels in Cabinet IR File",
            "The cabinet IR file has " + juce::String (count)
                + " channels. Only the first two channels will be used and the remaining ones will be discarded."
        };
    }

    static CabinetWarning loadFailed (const juce::File& file)
    {
        return { "Cabinet IR Loading Failure", "Failed to load cabinet IR file " + quoted (file)
                                                   + ". Please ensure it contains valid WAV audio content." };
    }

    static CabinetWarning tooQuiet()
    {
        return { "Low Volume in Loaded Cabinet IR",
                 "The volume in loaded cabinet IR is lower than -90 dB. Please verify if it is a valid IR file." };
    }

    static CabinetWarning dumpFailed (const juce::File& file)
    {
        return { "Cabinet IR Dump Failure", "Failed to save cabinet IR to file " + quoted (file)
                                                + ". Please ensure you have permission to access its directory." };
    }

private:
    static juce::String quoted (const juce::File& file) { return "\"" + file.getFullPathName() + "\""; }
};
