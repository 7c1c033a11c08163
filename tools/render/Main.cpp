/* The offline driver: puts a WAV file through the processor, and writes the result as a stereo float WAV file.

   The preset is applied first, then each IR goes into the next empty slot, and then come the settings in their order.
*/

#include "Failure.h"
#include "ParamSetting.h"
#include "Playback.h"
#include "core/Succeeds.h"
#include "framework/wav/WavFile.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <system_error>

namespace render
{
namespace
{
constexpr auto usage = "usage: render IN.wav OUT.wav [--ir FILE]... [--preset FILE] [--set \"NAME=TEXT\"]...";

// Printed straight after `usage`, whose line the newline at the start of this string ends.
constexpr auto help = R"(
       render --list | --help

Puts IN.wav, mono or stereo, through Marnivault and writes OUT.wav: stereo, 32-bit float, at the rate of IN.wav, and
as long as IN.wav and what the IRs, the room, tone matching, the EQ's bands and the doubler ring for after it, down to
-100 dB. The length doesn't depend on the gain or on the input's level.

  --ir FILE        loads a .wav or .cwav IR into the next empty slot; eight at most
  --preset FILE    starts from that preset (.mvl) instead of the default state
  --set NAME=TEXT  sets a parameter, with its name and value as a host shows them, as in "Master Gain=-6dB" or
                   "Room Enabled=on"; after the preset and the IRs, in the order given
  --list           lists the names that --set takes, with their values
  --help           shows this

Rates from 22.05 to 192 kHz are those Marnivault is made for; others, from 8 to 768 kHz, render with a warning.
)";

// What the processor takes at all, and what it is made and tested for.
constexpr float lowestRate = 8000.0f, highestRate = 768000.0f;
constexpr float lowestIntendedRate = 22050.0f, highestIntendedRate = 192000.0f;
constexpr int outputBitsPerSample = 32;

// What the command line asks for. inAndOut holds the input at 0 and the output at 1; render()
// reads both by index and relies on parseArguments() having checked that there are exactly two.
struct Job
{
    juce::StringArray inAndOut, irs, presets, settings;
    bool showsHelp = false, listsSettings = false;
};

/** Gives the processor an empty data folder, so that it neither depends on the user's nor changes it. */
class ScratchDataFolder
{
public:
    ScratchDataFolder()
    {
        auto path = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toStdString()
                    + "/marnivault-render-XXXXXX";

        // mkdtemp() writes the folder's real name over the X's, so `path` has to be a string that
        // can be changed, and setenv() must come after it. JUCE on Linux looks up the user's
        // application data folder through this variable, so it has to be set before the processor
        // is made.
        if (mkdtemp (path.data()) == nullptr || setenv ("XDG_CONFIG_HOME", path.c_str(), 1) != 0)
            throw Failure { "can't create a temporary folder" };

        folder = juce::File (juce::String (path));
    }

    ~ScratchDataFolder() { folder.deleteRecursively(); }

private:
    juce::File folder;
};

/** Keeps the plug-in's diagnostics off the terminal. */
struct SilentLogger final : juce::Logger
{
    // JUCE keeps a plain pointer to the logger and doesn't own it, so the destructor has to take
    // it back before this object is gone.
    SilentLogger() { setCurrentLogger (this); }
    ~SilentLogger() override { setCurrentLogger (nullptr); }
    void logMessage (const juce::String&) override {}
};

void report (const juce::String& message)
{
    // Each line break becomes a space, which keeps a message on one line. The two strings must be
    // equally long, as characters are swapped by position.
    std::cerr << "render: " << message.replaceCharacters ("\r\n", "  ") << '\n';
}

// Takes relative and absolute paths alike: getChildFile() gives an absolute path back as it is.
juce::File fileAt (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Whether two paths lead to one file, through links of either kind. False if either leads nowhere. */
bool isSameFile (const juce::String& one, const juce::String& other)
{
    // With an error code, equivalent() returns false instead of throwing. An output that doesn't
    // exist yet takes this way and counts as a different file.
    std::error_code error;
    return std::filesystem::equivalent (fileAt (one).getFullPathName().toStdString(),
                                        fileAt (other).getFullPathName().toStdString(), error);
}

/** The output replaces its file whole, so written over an input it would destroy that input. */
void refuseToOverwriteAnInput (const Job& job)
{
    const auto& outputPath = job.inAndOut[1];
    juce::StringArray inputs { job.inAndOut[0] };
    inputs.addArray (job.irs);
    inputs.addArray (job.presets);

    for (const auto& input : inputs)
        if (isSameFile (input, outputPath))
            throw Failure { outputPath.quoted() + " is the same file as the input " + input.quoted()
                            + ", which writing it would destroy; choose another output" };
}

Job parseArguments (const juce::StringArray& arguments)
{
    Job job;
    // Maps each option that takes a value to the list its values are added to, so another such
    // option needs a list in Job and an entry here. The pointers lead into the local `job` and are
    // not used after it is returned.
    const std::map<juce::String, juce::StringArray*> options { { "--ir", &job.irs },
                                                               { "--preset", &job.presets },
                                                               { "--set", &job.settings } };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // The two flags are tested first, as they take no value. An argument without two leading
        // dashes counts as a path, and the step to an option's value comes only once the option is
        // known. That value is taken whatever it looks like, so "--ir --list" names a file called
        // "--list".
        if (argument == "--help" || argument == "-h")
            job.showsHelp = true;
        else if (argument == "--list")
            job.listsSettings = true;
        else if (!argument.startsWith ("--"))
            job.inAndOut.add (argument);
        else if (!options.contains (argument))
            throw Failure { "unknown option " + argument + "; " + usage };
        else if (++i == arguments.size())
            throw Failure { argument + " needs a value" };
        else
            options.at (argument)->add (arguments[i]);
    }

    // Help and the list need no paths, so they lift the check on the counts. Otherwise a single
    // path, a third one or a second preset ends the run with the usage line.
    if (!job.showsHelp && !job.listsSettings && (job.inAndOut.size() != 2 || job.presets.size() > 1))
        throw Failure { usage };

    return job;
}

dsp1d::ABuffer<float> readInput (const juce::String& path, float& sampleRate, juce::StringArray& warnings)
{
    dsp1d::ABuffer<float> audio;

    // A file that reads well but holds no samples is refused like one that can't be read.
    if (!miniwl::succeeds ([&] { audio = dsp1d::readWavFile (fileAt (path), &sampleRate); }) || audio.isEmpty())
        throw Failure { "can't read WAV audio from " + path.quoted() };

    if (audio.rows() > 2)
        throw Failure { path.quoted() + " is neither mono nor stereo" };

    // Two nested ranges, with their ends included: 16000 Hz passes this check and gets the warning
    // below, while 4000 Hz ends the run here.
    if (sampleRate < lowestRate || sampleRate > highestRate)
        throw Failure { path.quoted() + " has an unusable sample rate" };

    if (sampleRate < lowestIntendedRate || sampleRate > highestIntendedRate)
        warnings.add (juce::String::formatted ("%s is at %g Hz, outside the %g to %g Hz that Marnivault is made for",
                                               path.quoted().toRawUTF8(), sampleRate, lowestIntendedRate,
                                               highestIntendedRate));

    return audio;
}

void loadPreset (MvlProcessor& processor, const juce::String& path)
{
    // A ".cwav" file is the same kind of container, and the processor would just find nothing in it.
    const auto file = fileAt (path);
    // Stays false if reading the file fails, so the result of succeeds() can be ignored: the check
    // below covers an unreadable file and one without the key.
    bool isState = false;
    miniwl::succeeds ([&] { isState = dsp1d::DumpObj (file).containsKey ("ABIsA"); });

    if (!isState || !processor.loadPresetFile (file, false))
        throw Failure { "can't read a preset from " + path.quoted() };
}

/** Returns the warnings about an IR that was loaded all the same. */
juce::StringArray loadIntoNextEmptySlot (MvlProcessor& processor, const juce::String& path)
{
    int slot = 0;

    // The count is compared right after it is raised, so getLoader() is never asked for slot
    // numCabSlots.
    while (!processor.getIrGroup().getLoader (slot)->irProcessorChain().isEmpty())
        if (++slot == numCabSlots)
            throw Failure { "no slot is left for " + path.quoted() };

    auto& controller = processor.getController();
    juce::StringArray warnings;
    // Gathers the controller's warnings for this load only. The former handler is put back as the
    // function ends, before `warnings`, which the lambda refers to, is destroyed.
    const juce::ScopedValueSetter<decltype (controller.warn)> collect (
        controller.warn, [&] (const auto&, const auto& text) { warnings.add (text); });

    // When the load fails, the last text gathered becomes the message that ends the run; when it
    // succeeds, all of them go back to the caller as warnings.
    if (!controller.loadCabinetIr (slot, fileAt (path)))
        throw Failure { warnings[warnings.size() - 1] };

    return warnings;
}

/** A processor of its own, with the defaults of a new instance. */
struct Session
{
    // The order of the members matters. They are made from top to bottom and destroyed in reverse,
    // so the data folder, the logger and JUCE's message manager are in place before the processor
    // is made, and the folder is deleted only after the processor is gone.
    const ScratchDataFolder dataFolder;
    const SilentLogger logger;
    const juce::ScopedJuceInitialiser_GUI messageManager;
    MvlProcessor processor;
};

void render (const Job& job)
{
    // Comes before any reading or rendering, so a refused run leaves the files as they were.
    refuseToOverwriteAnInput (job);
    float sampleRate = 0.0f;
    juce::StringArray warnings;
    // Read before the session is made, so an unusable input ends the run without setting up a
    // processor.
    const auto input = readInput (job.inAndOut[0], sampleRate, warnings);

    Session session;
    auto& processor = session.processor;

    // The preset comes first because the IRs fill the slots it leaves empty. The settings come
    // last, so they act on the state that both have made.
    for (const auto& path : job.presets)
        loadPreset (processor, path);

    for (const auto& path : job.irs)
        warnings.addArray (loadIntoNextEmptySlot (processor, path));

    for (const auto& setting : job.settings)
        applySetting (processor.getParams(), setting);

    const auto output = playWithTail (processor, input, sampleRate);
    const auto& outputPath = job.inAndOut[1];

    if (!miniwl::succeeds ([&] { dsp1d::writeWavFile (fileAt (outputPath), output, sampleRate, outputBitsPerSample); }))
        throw Failure { "can't write " + outputPath.quoted() };

    // Reported only once the output is written, so a run that fails shows its one error line
    // without warnings before it.
    for (const auto& warning : warnings)
        report ("warning: " + warning);
}

void run (const Job& job)
{
    // Help wins over the list, and either wins over rendering. The temporary Session lives until
    // the end of its whole statement, so the parameters stay valid while they are described and
    // printed.
    if (job.showsHelp)
        std::cout << usage << help;
    else if (job.listsSettings)
        std::cout << describeSettings (Session().processor.getParams()).joinIntoString ("\n") << '\n';
    else
        render (job);
}
} // namespace
} // namespace render

int main (int argc, char** argv)
{
    // Catching here also unwinds the stack, so a run that fails midway still destroys its Session,
    // and with it the temporary folder, before the message is printed.
    try
    {
        juce::StringArray arguments;

        for (int i = 1; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));

        render::run (render::parseArguments (arguments));
        return EXIT_SUCCESS;
    }
    catch (const render::Failure& failure)
    {
        render::report (failure.message);
    }
    catch (const std::bad_alloc&)
    {
        render::report ("out of memory");
    }

    // Both handlers fall through to this return, so a script can tell a failed run by its exit
    // code.
    return EXIT_FAILURE;
}
