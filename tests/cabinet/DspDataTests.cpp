/*
 * Checks the built-in impulse responses themselves: their format, level, timing and decay. A path
 * goes through the embedded lookup into a WAV reader, and the decoded channels are measured as
 * levels in dB at single frequencies, or by peak and RMS. decode checks rate, channel count and
 * length as it goes, so a wrong format fails the test that asked for the file.
 */
#include "cabinet/data/DspData.h"

#include "embedded/builtInImpulses.h"
#include "support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <set>

namespace
{
constexpr double fileRate = 44100.0;

std::vector<test::Signal> decode (std::string_view path, int expectedChannels, int expectedLength)
{
    const auto [data, size] = er3::dspDataLookup (path);
    // The stream reads the embedded bytes in place, without a copy. The reader owns the stream,
    // and the last argument has it deleted where no reader can be made.
    const std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (data, size, false), true));
    if (reader == nullptr)
        throw std::runtime_error ("no WAV file at " + std::string (path));

    EXPECT_EQ (reader->sampleRate, fileRate) << path;
    EXPECT_EQ ((int) reader->numChannels, expectedChannels) << path;
    EXPECT_EQ (reader->lengthInSamples, expectedLength) << path;

    juce::AudioBuffer<float> buffer (expectedChannels, expectedLength);
    reader->read (&buffer, 0, expectedLength, 0, true, true);
    std::vector<test::Signal> channels;
    for (int channel = 0; channel < expectedChannels; ++channel)
        channels.emplace_back (buffer.getReadPointer (channel), buffer.getReadPointer (channel) + expectedLength);
    return channels;
}

test::Signal gridCell (int position, int distance)
{
    const auto path =
        juce::String::formatted ("/GuitarCabinets/Position And Distance/D%02d_P%02d.wav", distance, position);
    return decode (path.toStdString(), 1, 1024)[0];
}

double levelAt (const test::Signal& signal, double frequency)
{
    return test::toDb (std::abs (test::responseAt (signal, frequency, fileRate)));
}
} // namespace

TEST (DspData, OnlyTheExactPathIsFound)
{
    // The file is stored as ROOM.wav, so a lookup that ignored case would find it.
    EXPECT_EQ (er3::dspDataLookup ("/GuitarCabinets/room.wav").data, nullptr);
    EXPECT_EQ (er3::dspDataLookup ("/GuitarCabinets/Mutations/{}").size, 0u);
}

TEST (DspData, TheGridLeavesItsNeutralCornerSmoothly)
{
    EXPECT_EQ (gridCell (0, 0), test::impulse (1024));
    EXPECT_LT (levelAt (gridCell (10, 0), 6000.0), -6.0);
    EXPECT_LT (levelAt (gridCell (0, 10), 80.0), -4.0);

    // Neighbours are compared along both axes: a = 3 and b = 5 checks (3, 5) against (3, 4), then
    // (5, 3) against (4, 3).
    for (int a = 0; a <= 10; ++a)
        for (int b = 1; b <= 10; ++b)
            for (const auto frequency : { 80.0, 1000.0, 3500.0, 9000.0 })
            {
                ASSERT_NEAR (levelAt (gridCell (a, b), frequency), levelAt (gridCell (a, b - 1), frequency), 1.5);
                ASSERT_NEAR (levelAt (gridCell (b, a), frequency), levelAt (gridCell (b - 1, a), frequency), 1.5);
            }
}

TEST (DspData, MutationsStartAtOnceAndKeepTheLevel)
{
    std::set<test::Signal> distinct;
    for (const auto& file : embedded::builtInImpulses())
    {
        if (!file.path.starts_with ("/GuitarCabinets/Mutations/"))
            continue;

        const auto mutation = decode (file.path, 1, 2048)[0];
        auto meanDb = 0.0;
        // Fifty frequencies in equal ratios from 100 Hz to 5 kHz, each adding a fiftieth of its
        // level.
        for (int step = 0; step < 50; ++step)
            meanDb += levelAt (mutation, 100.0 * std::pow (50.0, step / 49.0)) / 50.0;

        EXPECT_NEAR (meanDb, 0.0, 0.2) << file.path;
        EXPECT_EQ (mutation[0], test::peak (mutation)) << file.path;
        distinct.insert (mutation);
    }
    // Equal responses fall together in the set, so a file that repeats another lowers the count.
    EXPECT_EQ (distinct.size(), 31u);
}

TEST (DspData, TheSecondMicrophoneArrivesAtSampleOne)
{
    const auto microphone = decode ("/GuitarCabinets/MIRT.wav", 1, 1024)[0];
    EXPECT_EQ (microphone[0], 0.0);
    EXPECT_EQ (microphone[1], test::peak (microphone));
}

TEST (DspData, TheRoomHasUnitEnergyAndHasDiedAwayWhereItIsCut)
{
    const auto room = decode ("/GuitarCabinets/ROOM.wav", 2, 30936);
    EXPECT_NE (room[0], room[1]);
    for (const std::span<const double> channel : room)
    {
        EXPECT_LT (test::peak (channel.first (100)), 1e-9);
        // RMS times the root of the length is the root of the summed squares, hence 1 for unit
        // energy.
        EXPECT_NEAR (test::rms (channel.first (8192)) * std::sqrt (8192.0), 1.0, 0.01);
        EXPECT_LT (test::toDb (test::rms (channel.subspan (8192, 512)) / test::rms (channel.subspan (300, 1024))),
                   -55.0);
    }
}
