/*
 * Builds the title and text of the messages about a cabinet IR, one function for each outcome. The
 * functions open no file and check nothing: the caller has found out what happened and passes in
 * the figures. Some texts say that the file is refused, while others, such as those on trimming
 * and surplus channels, say that it is used in part, so a text must keep matching what the caller
 * then does.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** What the user is told when loading or saving a cabinet IR does not go as it should. */
struct CabinetWarning
{
    /* The functions below fill these by position, title first; swapping the two would still
       compile and show each in the other's place. */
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

    static CabinetWarning notRegular (const juce::File& file)
    {
        return { "Invalid Cabinet IR File",
                 "File " + quoted (file)
                     + " is no regular file but a pipe, a device or a socket. It will not be "
                       "used as cabinet IR." };
    }

    static CabinetWarning unsupportedRate (const juce::File& file, double rate, double lowest, double highest)
    {
        return { "Invalid Cabinet IR File", "File " + quoted (file) + " has a sample rate of " + hertz (rate)
                                                + ", but a cabinet IR must have one from " + hertz (lowest) + " to "
                                                + hertz (highest) + ". It will not be used as cabinet IR." };
    }

    static CabinetWarning notFinite (const juce::File& file)
    {
        return { "Cabinet IR Loading Failure", "File " + quoted (file)
                                                   + " holds not-a-number or infinite samples. It will not be used "
                                                     "as cabinet IR." };
    }

    /** `loudest` is the largest sample a cabinet IR may hold, at full scale 1. */
    static CabinetWarning tooLoud (const juce::File& file, double loudest)
    {
        /* The limit is shown as a level: a loudest of 10 gives 20 * log10 (10) = 20, so "+20
           dBFS", and 2 gives 6.02, rounded to 6. The plus sign is fixed text, which suits limits
           of 1 and above. */
        return { "Cabinet IR Loading Failure",
                 "File " + quoted (file) + " holds samples louder than +"
                     + juce::String (juce::roundToInt (20.0 * std::log10 (loudest)))
                     + " dBFS, which no cabinet IR comes near. It will not be used as cabinet IR." };
    }

    static CabinetWarning trimmed (double seconds, int keptSamples, double keptSeconds)
    {
        /* The kept length needs its second decimal: 8192 samples at 48000 Hz last 0.1707 s and
           show as 0.17, where one decimal would give 0.2. Both kept figures come from the caller
           and must describe the same cut. */
        return { "Cabinet will be Trimmed", "The length of the file you want is " + juce::String (seconds, 1)
                                                + " seconds which is much longer than a regular cabinet IR. It will "
                                                  "be trimmed to "
                                                + juce::String (keptSamples) + " samples ("
                                                + juce::String (keptSeconds, 2) + " s)." };
    }

    static CabinetWarning tooManyChannels (int count)
    {
        /* The count is that of the whole file, not of the discarded channels. */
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
        /* The -90 dB is plain text, unlike the limits passed to the functions above, so it does
           not follow a changed threshold. */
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

    /** Whole numbers as they are, others to one decimal place. */
    static juce::String hertz (double rate)
    {
        /* 44100.0 shows as 44100 Hz and 44100.5 as 44100.5 Hz. The bound keeps the cast within 64
           bits; infinity equals its own rounding but fails the bound, and NaN equals nothing, so
           both take the other branch. */
        return (rate == std::round (rate) && std::abs (rate) < 1e15 ? juce::String ((juce::int64) rate)
                                                                    : juce::String (rate, 1))
               + " Hz";
    }
};
