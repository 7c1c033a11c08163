/*
 * Runs the built command-line renderer as a child process and checks its exit code, what it prints
 * and the WAV file it writes. The fixture makes an input and a response on disk, `run` starts the
 * tool on them and keeps the printed text, and `output` reads a channel of the result. Expected
 * sound comes from a plain convolution or from a processor set up in the test by the same steps.
 * `out` and `printed` are shared by the runs of a test, so each check has to follow its own run.
 */
#include "framework/wav/WavHeader.h"
#include "processor/HostParams.h"
#include "processor/ProcessorFixture.h"
#include "support/Folders.h"

#include <unistd.h>

namespace
{
using namespace test;

// Each test gets its own input, response and user folder. `run` replaces `printed`, and `output`
// reads the file anew at each call, so both tell of the latest run only.
class OfflineDriver : public ProcessorFixture
{
protected:
    /** Returns the exit code, and keeps all that was printed. */
    int run (const juce::File& from, const juce::StringArray& options) { return run (from, out, options); }

    int run (const juce::File& from, const juce::File& to, const juce::StringArray& options)
    {
        // The child inherits both variables, so settings and scratch files that it places by them
        // land in a folder that starts empty and is checked at the end.
        const ScopedEnvironment userData ("XDG_CONFIG_HOME", userFolder.path()), scratch ("TMPDIR", userFolder.path());
        // An array of arguments, not one command line, so that "Master Gain=-20dB" arrives whole
        // despite its space.
        juce::StringArray command { juce::String (buildPath ("tools/render")), from.getFullPathName(),
                                    to.getFullPathName() };
        command.addArray (options);

        juce::ChildProcess process;
        // The checks in here are EXPECT, as ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE (process.start (command));
        // Read before the wait: a child that had filled the pipe could not end until somebody
        // emptied it.
        printed = process.readAllProcessOutput();
        EXPECT_TRUE (process.waitForProcessToFinish (60000));
        // The tool must leave nothing behind in the user's folder, whether it rendered or refused.
        EXPECT_EQ (userFolder.folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        return (int) process.getExitCode();
    }

    Signal output (int row) const { return signalOf (dsp1d::readWavFile (out), row); }

    // Members are initialised in the order they are declared, so these two must stay above the
    // files written from them.
    const Signal input = noise (2000, 1, 0.5), ir = decayingNoise (1500, 2);
    const juce::File in = writeIR ("in.wav", { input }), out = data.file ("out.wav");
    const juce::String irPath = writeIR ("ir.wav", { ir }).getFullPathName();
    const TemporaryFolder userFolder;
    juce::String printed;
};

TEST_F (OfflineDriver, RendersAFileFromItsFirstSampleToTheEndOfItsTail)
{
    // With the nonlinear stage off the road is linear, so a convolution can stand for it. The gain
    // of -20 dB is a factor of 10^(-20/20) = 0.1.
    ASSERT_EQ (run (in, { "--ir", irPath, "--set", "Nonlinear Enable=Disabled", "--set", "Master Gain=-20dB" }), 0)
        << printed;
    EXPECT_EQ (printed, "");

    const auto expected = scaled (0.1, convolve (input, normalised (ir)));
    // In full, 2000 samples through 1500 taps give 2000 + 1500 - 1 = 3499. The input has one
    // channel, yet both output channels must carry the result.
    EXPECT_EQ (output (0).size(), expected.size());
    EXPECT_LT (relativeError (output (0), expected), 1e-4);
    EXPECT_LT (relativeError (output (1), expected), 1e-4);
}

/** The output ends where the processor's tail does, and not where it sinks below some level: as long at every cut,
    longer by what a boost lifts the tail, with a long response at a high rate as with a short one, and never seconds
    past the end. In the room, whose reflections add up what rings into them, the response counts to its end. */
TEST_F (OfflineDriver, EndsWhereTheProcessorsTailDoesAtEveryGain)
{
    for (const double sampleRate : { 48000.0, 96000.0 })
        for (const bool room : { true, false })
        {
            SCOPED_TRACE (juce::String (sampleRate) + (room ? " Hz in the room" : " Hz"));
            const auto from = writeIR ("at.wav", { input }, sampleRate);
            const auto longIr = writeIR ("long.wav", { decayingNoise (65536, 3) }, sampleRate);

            // A processor in the test gets the same responses in the same slots, and its own
            // ringing length says how long the file must be.
            MvlProcessor reference;
            reference.getController().loadCabinetIr (0, longIr);
            reference.getController().loadCabinetIr (1, juce::File (irPath));
            // With the room off, the mix is 0 here while the tool is still given "Room=Wet". Equal
            // lengths then also show that the mix of a disabled room does not lengthen the tail.
            for (const auto& param : reference.getParams())
                if (param->getName() == "Room Enabled" || param->getName() == "Room")
                    param->setNormalised (room ? 1.0 : 0.0);

            reference.prepareToPlay (sampleRate, 512);
            const auto tailAt = [&] (double gainDb)
            {
                // This leaves the gain changed on the reference, so every question about the tail
                // sets it again. One is taken off because a response of n taps lengthens the input
                // by n - 1 samples.
                reference.getParam (masterGainParamIndex)->setValue (gainDb);
                return reference.ringingLength() - 1;
            };
            const auto tail = tailAt (0.0);
            // In the room the long response counts in full, at least 65535 samples; without it no
            // lower bound is known beforehand, only that a boost must lengthen the tail.
            EXPECT_GE (tail, room ? 65536 - 1 : 0);
            if (!room)
            {
                EXPECT_GT (tailAt (12.0), tail);
            }

            for (const double gain : { -24.0, -6.0, 0.0, 12.0 })
            {
                ASSERT_EQ (run (from, { "--ir", longIr.getFullPathName(), "--ir", irPath, "--set",
                                        room ? "Room Enabled=on" : "Room Enabled=off", "--set", "Room=Wet", "--set",
                                        "Master Gain=" + juce::String (gain > 0 ? "+" : "") + juce::String (gain) }),
                           0)
                    << printed;
                // Cuts count as 0 dB: -24 and -6 must give the same length as 0, and only +12 a
                // longer one. In the room at 0 dB that is at least 2000 + 65535 = 67535 samples.
                EXPECT_EQ (std::ssize (output (0)), std::ssize (input) + tailAt (std::max (gain, 0.0))) << gain;
            }
        }
}

/** A narrow boost of the EQ deep in the bass rings for seconds after the cabinet is quiet, and the output holds it
   until it is faint. */
TEST_F (OfflineDriver, KeepsTheRingingOfTheEqsBands)
{
    // The EQ starts bypassed and has to be switched on first. At 100 Hz a Q of 40 makes a band
    // about 2.5 Hz wide, and the narrower the band, the longer it rings.
    ASSERT_EQ (
        run (in, { "--ir", irPath, "--set", "Nonlinear Enable=Disabled", "--set", "EQ Bypass=Not Bypassed", "--set",
                   "EQ Band1 Used=Enabled", "--set", "EQ Band1 Enabled=Enabled", "--set", "EQ Band1 Type=Bell", "--set",
                   "EQ Band1 Freq.=100Hz", "--set", "EQ Band1 Q=40", "--set", "EQ Band1 Gain=+12dB" }),
        0)
        << printed;

    const auto left = output (0);
    // One sample alone might fall on a zero crossing of the ringing, so the largest of the last
    // 256 is judged.
    const auto end = std::max_element (left.end() - 256, left.end(),
                                       [] (double a, double b) { return std::abs (a) < std::abs (b); });
    // Longer than a second, where the input and the response alone would end after 3499 samples.
    EXPECT_GT (std::ssize (left), rate);
    EXPECT_LT (std::abs (*end), 1e-3) << "the last samples";
}

TEST_F (OfflineDriver, AddsIRsAndSettingsToAPresetAsTheControllerWould)
{
    // The preset holds a response in slot 0 and the doubler switched on, neither of which is given
    // to the tool in any other way.
    const auto preset = data.file ("p.mvl"), second = writeIR ("second.wav", { decayingNoise (300, 8) });
    controller.loadCabinetIr (0, juce::File (irPath));
    set ("Doubler Enable", 1);
    ASSERT_TRUE (processor.savePresetFile (preset));

    // The extra response stands before the preset on the command line and must still land in slot
    // 1, behind the preset's own, so the order of the two options does not count.
    juce::StringArray options { "--ir", second.getFullPathName(), "--preset", preset.getFullPathName() };

    // Names match in any case and with spaces around the equals sign, and a value may come with
    // its unit or, like the -24, without.
    for (const auto* setting : { "cab ir1 pan = 40L", "Cab IR0 LP Freq.=4.5kHz", "Cab IR1 HP Freq.=off", "Room=Wet",
                                 "Room Enabled=on", "Cab IR0 Mutations=3", "Master Gain=-24" })
        options.addArray ({ "--set", setting });

    ASSERT_EQ (run (in, options), 0) << printed;

    // The reference goes on from the processor that saved the preset, so only the additions are
    // made here: 40L is -0.4 and 4.5kHz is 4500. "HP Freq.=off" has no counterpart, as it must
    // leave a fresh slot as it was.
    controller.loadCabinetIr (1, second);
    set ("Cab IR1 Pan", -0.4);
    set ("Cab IR0 LP Freq.", 4500.0);
    set ("Room", 1.0);
    set ("Room Enabled", 1);
    set ("Cab IR0 Mutations", 3);
    set ("Master Gain", -24.0);
    processor.prepareToPlay (rate, 128);
    settle (processor);

    auto padded = input;
    // Silence after the input lets the reference ring out in the same pass.
    padded.resize (24000);
    const auto expected = play (processor, { padded, padded });
    EXPECT_LT (relativeError (output (0), expected.left), 1e-4);
    EXPECT_LT (relativeError (output (1), expected.right), 1e-4);
    // This must hold before the next line, which takes the part of the reference beyond the file's
    // end. That part has to be as good as silent, or the tool stopped too early.
    ASSERT_LT (output (1).size(), padded.size());
    EXPECT_LT (peak (std::span (expected.right).subspan (output (1).size())), 1e-6);
}

TEST_F (OfflineDriver, AnswersABadFileNameOrValueWithOneLineAndNoOutput)
{
    const auto junk = data.file ("junk.wav");
    junk.replaceWithText ("junk");

    // Written by the same file code as a real dump but with nothing in it, so it fails for its
    // contents and not for being unreadable.
    const auto noPreset = data.file ("empty.cwav");
    dsp1d::DumpObj().saveToFile (noPreset);

    juce::StringArray nineIRs;

    // One more than the eight slots can take.
    for (int i = 0; i < 9; ++i)
        nineIRs.addArray ({ "--ir", irPath });

    // Each complaint is only a part of the line expected. A number out of range, such as a gain of
    // 25, is refused with the range named, not clamped to it.
    const struct
    {
        juce::File from;
        juce::StringArray options;
        const char* complaint;
    } cases[] { { junk, {}, "junk.wav" },
                { in, { "--ir", junk.getFullPathName() }, "junk.wav" },
                { in, { "--ir", "nowhere.wav" }, "does not exist" },
                { in, nineIRs, "no slot" },
                { in, { "--preset", junk.getFullPathName() }, "preset" },
                { in, { "--preset", noPreset.getFullPathName() }, "preset" },
                { in, { "--set", "Volume=3" }, "\"Volume\"" },
                { in, { "--set", "Master Gain" }, "NAME=TEXT" },
                { in, { "--set", "Master Gain=loud" }, "\"loud\"" },
                { in, { "--set", "Master Gain=3Hz" }, "\"3Hz\"" },
                { in, { "--set", "Master Gain=25" }, "from -24.00dB to +24.00dB" },
                { in, { "--set", "Bypass=2" }, "one of Not Bypassed, Bypassed" },
                { in, { "--set", "Bypass=" }, "no value" },
                { in, { "--set" }, "needs a value" },
                { in, { "--fast" }, "unknown option" },
                { in, { "third.wav" }, "usage" } };

    for (const auto& [from, options, complaint] : cases)
    {
        EXPECT_EQ (run (from, options), 1) << complaint;
        EXPECT_THAT (printed.toStdString(), testing::HasSubstr (complaint));
        EXPECT_EQ (printed.retainCharacters ("\n").length(), 1) << printed;
        // No case removes the output, so a file written by one would also fail those after it.
        EXPECT_FALSE (out.exists());
    }
}

TEST_F (OfflineDriver, ShowsItsOptionsAndTheNamesThatSetTakes)
{
    for (const auto* option : { "--help", "-h" })
    {
        // Help is shown in place of rendering even when the other arguments would do for a render.
        EXPECT_EQ (run (in, { "--ir", irPath, option }), 0) << printed;
        EXPECT_TRUE (printed.startsWith ("usage: render IN.wav OUT.wav")) << printed;

        for (const auto* named : { "--ir FILE", "--preset FILE", "--set NAME=TEXT", "--list", "--help" })
            EXPECT_THAT (printed.toStdString(), testing::HasSubstr (named));

        EXPECT_FALSE (out.exists());
    }

    EXPECT_EQ (run (in, { "--list" }), 0) << printed;
    // Trimmed, so that the newline at the end does not count as one more line.
    const auto lines = juce::StringArray::fromLines (printed.trim());
    const auto& params = processor.getParams();
    ASSERT_EQ (lines.size(), std::ssize (params));

    for (std::size_t i = 0; i < params.size(); ++i)
        EXPECT_TRUE (lines[(int) i].startsWith (params[i]->getName() + ": ")) << lines[(int) i];

    EXPECT_TRUE (lines.contains ("Master Gain: from -24.00dB to +24.00dB"));
    EXPECT_TRUE (lines.contains ("Cab IR7 Mute: one of Disabled, Enabled"));
    EXPECT_FALSE (out.exists());
}

/** It renders at any rate that the processor takes, and says so when the plug-in is not made for it. */
TEST_F (OfflineDriver, WarnsOfARateOutsideThoseThePlugInIsMadeFor)
{
    // A null text means no warning. The limits themselves, 22050 and 192000, belong to the range,
    // and one Hz beyond either is enough to warn.
    const std::pair<double, const char*> cases[] {
        { 8000.0, "at 8000 Hz, outside" },
        { 22049.0, "at 22049 Hz, outside" },
        { 22050.0, nullptr },
        { 44100.0, nullptr },
        { 192000.0, nullptr },
        { 192001.0, "at 192001 Hz, outside" },
        { 768000.0, "at 768000 Hz, outside" },
    };

    for (const auto& [sampleRate, warning] : cases)
    {
        SCOPED_TRACE (sampleRate);
        const auto from = writeIR ("at.wav", { input }, sampleRate);
        // A warning does not make the run fail: the exit code stays 0 and the file is written.
        ASSERT_EQ (run (from, { "--ir", irPath }), 0) << printed;

        if (warning == nullptr)
            EXPECT_EQ (printed, "");
        else
        {
            EXPECT_THAT (printed.toStdString(), testing::HasSubstr (warning));
            EXPECT_THAT (printed.toStdString(), testing::HasSubstr ("the 22050 to 192000 Hz"));
            EXPECT_EQ (printed.retainCharacters ("\n").length(), 1) << printed;
        }

        // The file keeps the input's rate instead of being resampled to one within the range.
        EXPECT_EQ (dsp1d::readWavHeader (out).sampleRate, sampleRate);
        // Removed so that the next rate is judged by its own file, and so that the refusals below
        // can check that none exists.
        out.deleteFile();
    }

    // One Hz beyond 8000 and 768000, which were both rendered above, the tool refuses instead of
    // warning.
    for (const double unusable : { 7999.0, 768001.0 })
    {
        EXPECT_EQ (run (writeIR ("at.wav", { input }, unusable), {}), 1);
        EXPECT_THAT (printed.toStdString(), testing::HasSubstr ("unusable sample rate"));
        EXPECT_FALSE (out.exists());
    }
}

TEST_F (OfflineDriver, RefusesToWriteOverAnyOfItsInputsEvenThroughALink)
{
    const auto preset = data.file ("p.mvl");
    ASSERT_TRUE (processor.savePresetFile (preset));
    const auto symbolic = data.file ("symbolic.wav"), hard = data.file ("hard.wav");
    ASSERT_TRUE (in.createSymbolicLink (symbolic, false));
    // A hard link is a second name for the same file with no link to follow, so comparing resolved
    // paths would not find it out.
    ASSERT_EQ (link (in.getFullPathName().toRawUTF8(), hard.getFullPathName().toRawUTF8()), 0);

    struct Case
    {
        juce::File to;
        juce::StringArray options;
    };

    const auto contents = [] (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    };

    // Besides the sound input, the response and the preset are guarded too, each named as the
    // output while it is also being read.
    for (const auto& [to, options] : { Case { in, {} }, Case { symbolic, {} }, Case { hard, {} },
                                       Case { in.getParentDirectory().getChildFile ("./in.wav"), {} },
                                       Case { juce::File (irPath), { "--ir", irPath } },
                                       Case { preset, { "--preset", preset.getFullPathName() } } })
    {
        // Taken before the run, as an exit code of 1 alone would not show that the file had
        // already been emptied or changed.
        const auto before = contents (to);
        EXPECT_EQ (run (in, to, options), 1) << to.getFullPathName();
        EXPECT_THAT (printed.toStdString(), testing::HasSubstr ("is the same file as the input")) << printed;
        EXPECT_EQ (printed.retainCharacters ("\n").length(), 1) << printed;
        EXPECT_EQ (contents (to), before) << to.getFullPathName();
    }

    // A file beside the input is no input.
    EXPECT_EQ (run (in, data.file ("in2.wav"), {}), 0) << printed;
}
} // namespace
