/*
 * Builds WAV images byte by byte from small string helpers and checks that the header parser and
 * the sample reader treat them alike, whether they are sound, damaged or refused. The helpers
 * nest: little encodes numbers, chunk adds a name, size and padding, and format and riff make
 * whole parts of a file from these. parse and decode then feed the same bytes to the header check
 * and to the sample reader. Other tests exchange real files with sox and Python through child
 * processes, or check what a failed write or a special file leaves behind.
 */
#include "core/Exception.h"
#include "core/memory/ByteArray.h"
#include "framework/Throws.h"
#include "framework/ir/ImpulseResponse.h"
#include "framework/wav/TzavHeader.h"
#include "framework/wav/WavFile.h"
#include "framework/wav/WavHeader.h"
#include "support/Folders.h"
#include "support/TemporaryFolder.h"
#include "support/UnansweredPipe.h"

#include <bit>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <vector>

namespace
{
using namespace dsp1d;
using test::throwsMalformed;

// Gives the lowest byte first, and negative numbers in two's complement: little (-8, 4) is f8 ff
// ff ff. At most 8 bytes may be asked for, as a shift by 64 is undefined.
std::string little (std::int64_t number, int numBytes)
{
    std::string bytes;

    for (int i = 0; i < numBytes; ++i)
        bytes += static_cast<char> (number >> (8 * i));

    return bytes;
}

std::string chunk (const std::string& id, const std::string& body)
{
    // The size field leaves out the padding byte that follows an odd body, so a body of 33 bytes
    // takes 8 + 33 + 1 = 42 bytes in the file.
    return id + little (std::ssize (body), 4) + body + std::string (body.size() % 2, '\0');
}

std::string format (int tag = 1, int channels = 1, int bits = 16, int rate = 48000, const std::string& extension = {})
{
    // The field for bytes per second stays 0, and files made this way are still expected to
    // decode. The frame size is derived: 2 channels of 24 bits give 6 bytes. Without an extension
    // the body is 16 bytes long.
    return chunk ("fmt ", little (tag, 2) + little (channels, 2) + little (rate, 4) + little (0, 4)
                              + little (channels * bits / 8, 2) + little (bits, 2) + extension);
}

std::string riff (const std::string& chunks)
{
    return chunk ("RIFF", "WAVE" + chunks);
}

/** Two mono frames of 16 bits: 0.5 and -0.25. */
const auto frames = little (16384, 2) + little (-8192, 2);
// A 16-bit sample is divided by 32768: 16384 gives 0.5 and -8192 gives -0.25. The other encodings
// below are chosen to give the same two numbers.
const auto data = chunk ("data", frames);

/** The 22 bytes of WAVE_FORMAT_EXTENSIBLE: valid bits, channel mask and sub-format. */
std::string extension (int validBits, int subFormat)
{
    // The leading 22 is the size field, so the string is 24 bytes long. The sub-format is a GUID
    // whose first two bytes are the format tag and whose other 14 are fixed.
    return little (22, 2) + little (validBits, 2) + little (4, 4) + little (subFormat, 2) + little (0, 4)
           + little (16, 2) + little (0x80, 2) + little (0x719b3800aa00, 6);
}

WavHeaderInfo parse (const std::string& bytes)
{
    // The stream refers to the bytes without copying them, so they must outlive it. They do,
    // because the header is returned by value before the caller's string goes away.
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    return parseWavHeader (stream);
}

ABuffer<float> decode (const std::string& bytes)
{
    return readWavMemory (bytes.data(), bytes.size());
}

juce::String run (const juce::String& command)
{
    juce::ChildProcess process;
    EXPECT_TRUE (process.start (command));
    // The output is read before the wait: a child that fills its pipe would block, and the wait
    // would run into its limit of 20 seconds. JUCE collects the error stream along with the
    // standard output by default, so warnings turn up here as well.
    const auto output = process.readAllProcessOutput().trim();
    EXPECT_TRUE (process.waitForProcessToFinish (20000) && process.getExitCode() == 0) << command << ": " << output;
    return output;
}

TEST (WavFile, ReadsWhatSoxWrites)
{
    const test::TemporaryFolder folder;
    const auto file = folder.file ("sine.wav");

    for (const auto& [bits, channels] :
         { std::pair (16, 1), std::pair (24, 2), std::pair (24, 6), std::pair (32, 2), std::pair (32, 6) })
    {
        // The option -D turns off dither, which would add noise to the samples. At 48000 Hz a sine
        // of 1000 Hz has a period of 48 samples, so 480 samples hold ten periods.
        run (juce::String::formatted ("sox -D -r 48000 -n -b %d -c %d ", bits, channels)
             + (bits == 32 ? "-e float " : "") + file.getFullPathName() + " synth 480s sine 1000 vol 0.5");

        const auto header = readWavHeader (file);
        EXPECT_EQ (
            std::tuple (header.numFrames, header.numChannels, header.sampleRate, header.bitsPerSample, header.isFloat),
            std::tuple (480, channels, 48000.0, bits, bits == 32));

        float rate = 0.0f;
        const auto samples = readWavFile (file, &rate);
        ASSERT_TRUE (samples.hasShape (channels, 480));
        EXPECT_EQ (rate, 48000.0f);

        // The last channel is checked, so a mistake in the frame size or the interleaving shows.
        // Rounding to 16 bits errs by up to half of 1/32768, about 1.5e-5, which explains the
        // wider tolerance.
        for (int i = 0; i < 480; ++i)
            ASSERT_NEAR (samples[channels - 1][i], 0.5 * std::sin (2.0 * std::numbers::pi * i / 48.0),
                         bits == 16 ? 2e-5 : 1e-6);

        // The last argument limits the channels and frames: of 6 channels 2 are left, while a mono
        // file keeps its one.
        EXPECT_TRUE (readWavFile (file, nullptr, { 2, 100 }).hasShape (std::min (channels, 2), 100));
    }
}

TEST (WavFile, WritesUnclippedFloatsThatSoxAccepts)
{
    const test::TemporaryFolder folder;
    // Nothing here creates the folder "new", so the writer has to.
    const auto file = folder.file ("new/spectrum.wav");
    ABuffer<float> spectrum (1, 1024);
    spectrum[0][5] = -300.0f;
    writeWavFileNamed (file.getFullPathName(), spectrum, 44100, 32);

    // The header, a format of 18 bytes, the frame count and 4 bytes a sample.
    EXPECT_EQ (file.getSize(), 12 + 26 + 12 + 8 + 4096);
    EXPECT_EQ (run ("soxi -s " + file.getFullPathName()), "1024");
    // The value is far outside the range from -1 to 1 and must come back exactly, neither clipped
    // nor scaled.
    EXPECT_EQ (readWavFile (file)[0][5], -300.0f);
}

/** What `read_wav.py` prints of each reader's result: its rate, frames and channels and the samples of the first
   frames. A reader that is not installed gives none. */
std::map<juce::String, std::vector<double>> readByPython (const juce::File& file, std::set<juce::String>& missing)
{
    // Debian's interpreter, which has the modules of its packages.
    juce::ChildProcess python;
    EXPECT_TRUE (python.start (juce::StringArray {
        "/usr/bin/python3", test::sourcePath ("tests/framework/fixtures/read_wav.py"), file.getFullPathName() }));
    const auto printed = python.readAllProcessOutput().trim();
    std::map<juce::String, std::vector<double>> results;

    // Each line is the reader's name, a colon and a space, then either numbers or the words "not
    // installed". A warning is reported as a failure and adds no numbers to the results.
    for (const auto& line : juce::StringArray::fromLines (printed))
    {
        const auto name = line.upToFirstOccurrenceOf (": ", false, false);
        const auto numbers = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (": ", false, false), false);

        if (numbers.joinIntoString (" ") == "not installed")
            missing.insert (name);
        else if (line.contains (" warns: "))
            ADD_FAILURE() << line;
        else
            for (const auto& number : numbers)
                results[name].push_back (number.getDoubleValue());
    }

    // Each of the two readers must have given numbers or be known as missing. One that crashed or
    // only warned is in neither collection and fails here. The set of missing names is kept from
    // call to call, but a name enters it just once.
    EXPECT_EQ (results.size() + missing.size(), 2) << printed;
    return results;
}

/** Every kind of file that the plug-in writes is read by other programs, with the samples written and without a word of
    warning: by sox, and where they are installed, by Python's soundfile and scipy.io.wavfile. Floats once came with a
    format chunk that had no room for the size of its extension, and with chunks of metadata that readers don't know.
*/
TEST (WavFile, WritesFilesThatOtherProgramsReadWithoutAWarning)
{
    // There are eight values and four are taken per channel, so channel 1 starts at 0.75 and a
    // third channel wraps round to the values of the first.
    constexpr float values[] { 0.5f, -0.25f, 0.125f, -0.875f, 0.75f, 0.0f, -0.5f, 0.3f };
    constexpr int length = 100, rate = 44100, shown = 4;
    const test::TemporaryFolder folder;
    const auto file = folder.file ("written.wav");
    std::set<juce::String> missing;

    for (const auto& [bits, channels] : { std::pair (16, 1), std::pair (16, 2), std::pair (24, 1), std::pair (24, 2),
                                          std::pair (32, 1), std::pair (32, 2), std::pair (32, 3) })
    {
        SCOPED_TRACE (juce::String::formatted ("%d bits, %d channels", bits, channels));
        ABuffer<float> samples (channels, length);
        // This has the order in which the script prints: rate, frames and channels, then the
        // samples frame by frame with the channels interleaved.
        std::vector<double> expected { rate, length, double (channels) };

        for (int frame = 0; frame < shown; ++frame)
            for (int channel = 0; channel < channels; ++channel)
                expected.push_back (samples[channel][frame] = values[(channel * shown + frame) % std::size (values)]);

        writeWavFile (file, samples, rate, bits);
        EXPECT_EQ (run ("soxi -s " + file.getFullPathName()), juce::String (length));
        // The -n output discards the audio, so sox reads the whole file, and the empty text shows
        // that it had nothing to warn about.
        EXPECT_EQ (run ("sox " + file.getFullPathName() + " -n"), "");

        for (const auto& [reader, result] : readByPython (file, missing))
        {
            // Equal sizes must be certain before the loop below indexes both lists.
            ASSERT_EQ (result.size(), expected.size()) << reader;

            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_NEAR (result[i], expected[i], bits == 16 ? 1e-4 : 1e-6) << reader << ", number " << i;
        }
    }

    // Skipping comes last, so the checks with sox and with any installed reader have already run.
    // The message names the first missing reader.
    if (!missing.empty())
        GTEST_SKIP() << "not installed: " << missing.begin()->toStdString();
}

TEST (WavFile, WritesTheViewedSamplesAsIntegers)
{
    const test::TemporaryFolder folder;
    ABuffer<float> samples (2, 40);
    samples[1][11] = 0.5f;
    // The view covers columns 10 to 12 of both channels, so the sample at column 11 lands in frame
    // 1. A writer that took the rows as lying back to back would put it elsewhere.
    writeWavFile (folder.file ("a.wav"), samples.slice (10, 3), 96000, 24);

    const auto read = readWavFile (folder.file ("a.wav"));
    ASSERT_TRUE (read.hasShape (2, 3));
    EXPECT_NEAR (read[1][1], 0.5f, 1e-6);
    EXPECT_FALSE (readWavHeader (folder.file ("a.wav")).isFloat);
}

TEST (WavFile, AFailedWriteKeepsTheOldFile)
{
    const test::TemporaryFolder folder;
    const auto file = folder.file ("a.wav");
    const ABuffer<float> samples (1, 1024);
    file.replaceWithText ("old");

    // The three calls have an unsupported sample width, a rate of zero and an empty buffer. None
    // of them may touch the file that is there.
    EXPECT_THAT ([&] { writeWavFile (file, samples, 44100, 13); }, throwsMalformed());
    EXPECT_THAT ([&] { writeWavFile (file, samples, 0, 32); }, throwsMalformed());
    EXPECT_THAT ([&] { writeWavFile (file, {}, 44100, 32); }, throwsMalformed());

    {
        // The file would need 4154 bytes, so the write breaks off part of the way through rather
        // than being refused at the start.
        const test::ScopedFileSizeLimit fullDisk (2000);
        EXPECT_THAT ([&] { writeWavFile (file, samples, 44100, 32); }, throwsMalformed());
    }

    EXPECT_EQ (file.loadFileAsString(), "old");
}

TEST (WavFile, DamagedFilesGiveTheFramesTheyHold)
{
    // A claimed size of about 2 GB that the file doesn't hold. In the first case below, five bytes
    // follow the "data" header, which make two frames of 2 bytes, and the odd byte is dropped.
    const auto huge = little (0x7ffffffe, 4);
    // A 32-bit size of -1 in an RF64 file means that the real one stands in "ds64". Here that is
    // 4, so the trailing "junk" must not be read as two more frames.
    const auto longSizes = chunk ("ds64", little (100, 8) + little (4, 8) + std::string (12, '\0'));

    for (const auto& bytes :
         { riff (format() + "data" + huge + frames) + "x", riff (format() + data + "bext" + huge),
           riff (format() + data + "LIST" + huge + "adtl"),
           riff (chunk ("LIST", "adtllabl" + little (-8, 4)) + format() + data),
           "RF64" + huge + "WAVE" + longSizes + format() + "data" + little (-1, 4) + frames + "junk" })
    {
        const auto samples = decode (bytes);
        ASSERT_TRUE (samples.hasShape (1, 2));
        EXPECT_EQ (std::pair (samples[0][0], samples[0][1]), std::pair (0.5f, -0.25f));
    }
}

TEST (WavFile, RefusesWhatItCannotDecode)
{
    // Each input has one thing wrong. In the last, 3000 channels of 2 bytes make exactly one frame
    // of 6000 bytes, so the number of channels is the sole ground for refusal.
    for (const auto& bytes :
         { std::string(), riff (format()), riff (format (2) + data), riff (format (3, 1, 64) + data),
           riff (format (1, 1, 12) + data), riff (format (1, -1) + data), riff (format (1, 1, 16, 0) + data),
           riff (format (1, 3000) + chunk ("data", std::string (6000, '\0'))) })
        EXPECT_THAT ([&] { decode (bytes); }, throwsMalformed());

    EXPECT_THAT ([] { readWavFile ({}); }, throwsMalformed());
    // Without a file the header check returns a header with no audio, where the sample reader
    // throws.
    EXPECT_FALSE (readWavHeader ({}).hasAudio());
}

TEST (WavFile, OpensNoFileThatIsNotARegularOne)
{
    // Opening a pipe without a writer, or reading a device, would wait or run for ever.
    const test::TemporaryFolder folder;
    const test::UnansweredPipe pipe (folder.file ("pipe.wav"));
    const auto device = folder.file ("device.wav"), directory = folder.file ("folder.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, false));
    ASSERT_TRUE (directory.createDirectory());

    for (const auto& file : { pipe.file, device, directory })
    {
        miniwl::ByteArray contents;
        EXPECT_THAT ([&] { readWavFile (file); }, throwsMalformed()) << file.getFileName();
        EXPECT_FALSE (readWavHeader (file).hasAudio()) << file.getFileName();
        // The return value of readRegularFile is true on failure, as the check on the linked file
        // below shows by expecting false.
        EXPECT_TRUE (miniwl::ByteArray::readRegularFile (file, contents)) << file.getFileName();
    }

    // This comes after the loop, so it covers the three ways of reading.
    EXPECT_FALSE (pipe.wasWaitedFor());

    // What a link leads to is what counts: a link to a regular file reads as the file.
    const auto file = folder.file ("a.wav"), linked = folder.file ("linked.wav");
    ABuffer<float> samples (1, 3);
    samples[0][1] = 0.5f;
    // The writer returns the bytes that it wrote, which are compared below with what is read
    // through the link.
    const auto written = writeWavFile (file, samples, 48000, 32);
    ASSERT_TRUE (file.createSymbolicLink (linked, false));

    miniwl::ByteArray contents;
    EXPECT_FALSE (miniwl::ByteArray::readRegularFile (linked, contents));
    EXPECT_EQ (contents, miniwl::ByteArray (written.getData(), static_cast<int> (written.getSize())));
    EXPECT_EQ (readWavHeader (linked).numFrames, 3);
    EXPECT_EQ (readWavFile (linked)[0][1], 0.5f);
}

/** What a streaming writer, a careless one and the extensible format leave: every one decodes, so every one passes the
    header check with the frames it holds and loads as a response with the very samples written.
*/
TEST (WavHeader, TakesWhatTheReaderDecodes)
{
    // In 24 bits the divisor is 2 to the power of 23, so 0x400000 is 0.5. Three frames make 9
    // bytes, an odd size that needs padding before the next chunk.
    const auto frames24 = little (0x400000, 3) + little (-0x200000, 3) + little (0, 3);
    const auto frames32 = little (0x40000000, 4) + little (-0x20000000, 4);

    // Among these are an empty chunk, RIFF sizes of 0 and -1, and samples ahead of their format.
    // The 8-bit samples are unsigned around 128: 0xc0 gives 64 / 128 = 0.5 and 0x60 gives -32 /
    // 128 = -0.25.
    const std::string variants[] {
        riff (chunk ("JUNK", "") + format() + data),
        "RIFF" + little (0, 4) + "WAVE" + format() + data,
        "RIFF" + little (-1, 4) + "WAVE" + format() + "data" + little (0xffffffff, 4) + frames,
        riff (format (1, 1, 24) + chunk ("data", frames24) + chunk ("LIST", "x")),
        riff (data + chunk ("LIST", std::string (3, 'x')) + format()),
        riff (format (0xfffe, 1, 32, 48000, extension (24, 1)) + chunk ("data", frames32)),
        riff (format (1, 1, 8) + chunk ("data", std::string { '\xc0', '\x60' })),
    };

    const test::TemporaryFolder folder;
    const auto file = folder.file ("variant.wav");

    for (int variant = 0; const auto& bytes : variants)
    {
        SCOPED_TRACE (variant++);
        const auto header = parse (bytes);
        const auto expected = decode (bytes);
        EXPECT_TRUE (header.hasAudio());
        EXPECT_EQ (header.numFrames, expected.length());
        EXPECT_EQ (std::pair (expected[0][0], expected[0][1]), std::pair (0.5f, -0.25f));

        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        ImpulseResponse response;
        // The files have a rate of 48000, the same as is asked of getProcessed below, so the
        // processed samples must equal the raw ones exactly.
        response.loadFromWavFile (file, 2, 65536);
        EXPECT_TRUE (ABuffer<float> (response.getRawView()) == expected);
        EXPECT_TRUE (ABuffer<float> (response.getProcessed (48000)) == expected);
    }
}

TEST (WavHeader, StepsOverOtherChunksAndTheirPadding)
{
    const auto header =
        parse (riff (chunk ("LIST", std::string (33, 'x')) + format (1, 1, 16, 48000, little (0, 2)) + data));

    EXPECT_TRUE (header.hasAudio());
    // These are the RIFF header, the LIST chunk with its padding, a format of 18 bytes with its
    // chunk header, and the header of "data". The samples start at byte 88.
    EXPECT_EQ (header.dataOffset, 12 + 42 + 26 + 8);
    EXPECT_EQ (header.numFrames, 2);
}

TEST (WavHeader, SaysWhatIsWrong)
{
    const auto strange = "stream content is strange!";

    // The cases fail at successive stages: the tag, the form type, the walk through the chunks,
    // then the format's fields. A chunk size of -8 would cancel the 8 bytes of the chunk's own
    // header, so a walk that took it as signed would stay in place.
    const std::pair<std::string, const char*> cases[] = {
        { "RIF", "stream is empty!" },
        { "RIFX....WAVE", "file is not RIFF file!" },
        { "RIFF....", "stream content read fail!" },
        { "RIFF....AVI ", "stream content is not WAVE file!" },
        { "TZAV" + std::string (35, '\0'), "ZAV header reading failed!" },
        { riff (format()), "bad WAV content!" },
        { riff (data), "bad WAV content!" },
        { "RF64....WAVE", "bad WAV content!" },
        { riff ("JUNK" + little (0x7fffffff, 4) + format() + data), "bad WAV content!" },
        { riff ("JUNK" + little (-8, 4) + format() + data), "bad WAV content!" },
        { riff (format (1, 1, 12) + data), strange },
        { riff (format (3, 1, 24) + data), strange },
        { riff (format (3, 1, 64) + data), strange },
        { riff (format (2) + data), strange },
        { riff (format (1, 1, 16, 0) + data), strange },
        { riff (format (0xfffe, 1, 32, 48000, std::string (2, '\0')) + data), strange },
        { riff (format (0xfffe, 1, 16, 48000, extension (24, 1)) + data), strange },
        { riff (format (0xfffe, 1, 32, 48000, extension (24, 2)) + data), strange },
        { riff (format (0xfffe, 1, 32, 48000, extension (24, 1).replace (20, 1, "x")) + data), strange },
    };

    // The whole message has to match, so a change of wording in the parser must be made here too.
    for (const auto& [bytes, message] : cases)
        EXPECT_THAT ([&] { parse (bytes); }, testing::ThrowsMessage<miniwl::Exception> (testing::StrEq (message)));
}

TEST (WavHeader, UnmasksAMaskedContainerWhoseSamplesStillDoNotLoad)
{
    constexpr std::int64_t mask = 0x1122334455660788;

    const auto masked = [] (std::int64_t number, int numBytes)
    {
        // The number is combined with the low bytes of the mask, then turned round so that the
        // highest byte comes first. Thus masked (0, 8) gives the mask itself.
        const auto bytes = little (number ^ mask, numBytes);
        return std::string (bytes.rbegin(), bytes.rend());
    };

    // The length of a text is masked, but its characters are stored plainly.
    const auto text = [&] (const std::string& s) { return masked (std::ssize (s), 2) + s; };
    const auto bytes = "TZAV" + masked (0, 8) + masked (2, 4) + masked (1000, 8)
                       + masked (std::bit_cast<std::int64_t> (44100.0), 8) + masked (32, 4) + masked (2, 4)
                       + text ("Mic") + text ("57") + text ("MIC") + text ("121");

    const auto header = parse (bytes + "samples");
    EXPECT_EQ (std::tuple (header.numChannels, header.numFrames, header.sampleRate, header.isFloat, header.dataOffset),
               std::tuple (2, 1000, 44100.0, true, std::ssize (bytes)));

    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    const auto metadata = TzavHeader (stream).metadata;
    // The keys "Mic" and "MIC" differ in case alone and end up as one entry, in which the later
    // value replaces "57".
    EXPECT_EQ (metadata.size(), 1);
    EXPECT_EQ (metadata["mic"], "121");

    // One byte less cuts into the last text, and the header is refused as a whole.
    EXPECT_THROW (parse (bytes.substr (0, bytes.size() - 1)), miniwl::Exception);
    EXPECT_THAT ([&] { decode (bytes); }, throwsMalformed());
}
} // namespace

/** Damaged and hostile layouts: the header check and the sample reader agree on each, one with the frames that the
    file holds, and neither loops or reads outside the file. A long size near the largest that RF64 can give, on a
    "data" chunk ahead of the format, once sent the walk back to the start of the file, and round for ever.
*/
TEST (WavHeader, AgreesWithTheReaderOnHostileLayouts)
{
    // The 32-bit "data" size of -1 used with this header hands over to dataSize, so a case can
    // claim lengths that no 32-bit field can hold.
    const auto longSizes = [] (std::int64_t dataSize, int riffSize)
    {
        return "RF64" + little (riffSize, 4) + "WAVE"
               + chunk ("ds64", little (100, 8) + little (dataSize, 8) + std::string (12, '\0'));
    };
    const auto whole = riff (format() + data);
    constexpr std::int64_t largest = 0x7fffffffffffffff;

    // The number is the count of frames expected, and -1 stands for a refusal by both. With "data"
    // at the front the samples start at byte 56, so even largest - 40 passes the 64-bit limit by
    // 16 when added to it. The same size is accepted once the format has been read, as the frames
    // then end with the file. Cutting one byte off the whole file leaves 3 bytes, which is one
    // frame; cutting four leaves a valid file with none.
    const std::pair<std::string, int> cases[] {
        { longSizes (largest, -1) + "data" + little (-1, 4) + frames + format(), -1 },
        { longSizes (largest, 4) + "data" + little (-1, 4) + frames + format(), -1 },
        { longSizes (largest - 40, 4) + "data" + little (-1, 4) + frames + format(), -1 },
        { longSizes (largest, 4) + format() + "data" + little (-1, 4) + frames, 2 },
        { riff ("JUNK" + little (0xfffffff0, 4) + format() + data), -1 },
        { riff (data + "JUNK" + little (-1, 4) + format()), -1 },
        { riff (data + chunk ("JUNK", "abc") + format() + "junk"), 2 },
        { riff (format (1, 0) + data), -1 },
        { riff (format()).substr (0, 30), -1 },
        { whole.substr (0, whole.size() - 1), 1 },
        { whole.substr (0, whole.size() - 4), 0 },
    };

    for (int i = 0; const auto& [bytes, numFrames] : cases)
    {
        SCOPED_TRACE (i++);

        if (numFrames < 0)
        {
            EXPECT_THROW (parse (bytes), miniwl::Exception);
            EXPECT_THAT ([&] { decode (bytes); }, throwsMalformed());
            continue;
        }

        EXPECT_EQ (parse (bytes).numFrames, numFrames);
        const auto samples = decode (bytes);
        // The length has to be right before the loop reads that many samples; with 0 frames the
        // loop doesn't run.
        ASSERT_EQ (samples.length(), numFrames);

        for (int frame = 0; frame < numFrames; ++frame)
            EXPECT_EQ (samples[0][frame], frame == 0 ? 0.5f : -0.25f);
    }
}
