/*
 * Runs the path, file, directory and stream classes against the real file system, within a
 * temporary data folder that each fixture object makes for itself. Files names, fills and lists
 * what lies below that folder, and Streams opens an input stream on bytes written there. Stream
 * formats are checked in both directions, by comparing the bytes that a memory stream collected
 * and by reading the same bytes back from a file. Failing writes are provoked with a file size
 * limit that lasts as long as its scope.
 */
#include "core/files/File.h"

#include "core/files/AppData.h"
#include "core/files/DirectoryIterator.h"
#include "core/files/SafeReplace.h"
#include "core/files/TemporaryFile.h"
#include "core/memory/ByteArray.h"
#include "core/streams/FileStreams.h"
#include "core/streams/MemoryOutputStream.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>

#include <filesystem>

using namespace basekit;
using namespace testing;
using namespace std::string_view_literals;
namespace fs = std::filesystem;

namespace
{
class Files : public Test
{
protected:
    // Only builds the path; nothing is created on disk.
    File file (const String& name) const { return root.getChildFile (name); }

    // Calls create first because it also makes the missing parent folders, which replacing a file
    // does not. A false result from replaceFileSafely means success.
    File written (const String& name, std::string_view bytes = {}) const
    {
        file (name).create();
        EXPECT_FALSE (miniwl::replaceFileSafely (file (name).getFullPathName().toStdString(), bytes));
        return file (name);
    }

    // Returns bare names without their folders, in the order of the listing, so sub/d.wav appears
    // as d.wav.
    std::vector<std::string> find (int what, bool recursive, const String& wildcard = "*") const
    {
        Array<File> found;
        root.findChildFiles (found, what, recursive, wildcard);
        std::vector<std::string> names;
        for (const auto& child : found)
            names.push_back (child.getFileName().toStdString());
        return names;
    }

    test::TemporaryDataFolder folder;
    // Has to stay below folder, from whose path it is initialised.
    File root { String::fromUTF8 (folder.path()) };
};

class Streams : public Files
{
protected:
    // Every call rewrites the one file named input.
    FileInputStream reading (std::string_view bytes) const { return FileInputStream (written ("input", bytes)); }
};

template <typename Write>
std::string bytesOf (Write write)
{
    MemoryOutputStream stream (0);
    write (stream);
    return std::string (stream.view());
}
} // namespace

TEST (File, ParsesAndJoinsPaths)
{
    const File folder ("/a/c");
    // Trailing slashes go and an absolute child replaces its folder. Climbing stops at the root:
    // three steps up from /a/c, then b, give /b. A backslash is an ordinary character, a lone dot
    // is kept, and ..x is a name rather than a step up.
    const std::pair<File, std::string> cases[] {
        { File ("/a/b//"), "/a/b" },
        { File ("/"), "/" },
        { File (""), "" },
        { File ("x\\y"), fs::current_path() / "x\\y" },
        { folder.getChildFile ("../b"), "/a/b" },
        { folder.getChildFile (".."), "/a" },
        { folder.getChildFile ("../../../b"), "/b" },
        { folder.getChildFile ("./x/y/"), "/a/c/x/y" },
        { folder.getChildFile ("."), "/a/c/." },
        { folder.getChildFile ("..x"), "/a/c/..x" },
        { folder.getChildFile ("/z"), "/z" },
        { File ("/a").getPathUpToLastSlash(), "/" },
    };
    for (const auto& [file, path] : cases)
        EXPECT_EQ (file.getFullPathName().view(), path);

    // The dot belongs to the folder, so the file has no extension; of several dots in a name, the
    // last one counts.
    EXPECT_EQ (File ("/a.b/c").getFileExtension(), "");
    EXPECT_EQ (File ("/a/c.tar.gz").getFileExtension(), ".gz");
    EXPECT_EQ (File ("/a/c.tar.gz").getFileNameWithoutExtension(), "c.tar");
    EXPECT_NE (File ("/a"), File ("/A"));
}

TEST_F (Files, SpecialLocationsAndVolumes)
{
    const test::ScopedEnvironment temporary ("TMPDIR", "/scratch/");
    EXPECT_EQ (File::getSpecialLocation (6), root);
    EXPECT_EQ (File::getSpecialLocation (9), File ("/scratch"));
    EXPECT_EQ (File::getSpecialLocation (11).getFileName(), "core_tests");
    EXPECT_EQ (File::getSpecialLocation (16), File());

    // The path does not exist yet and still has to report the volume that it would be on.
    EXPECT_EQ (file ("not/yet").getVolumeTotalSize(), folder.folder().getVolumeTotalSize());
    EXPECT_EQ (File().getBytesFreeOnVolume(), 0);
    EXPECT_FALSE (File().isOnHardDisk());
}

TEST_F (Files, FreeNamesCountOn)
{
    for (const auto* name : { "name.txt", "name2.txt", "take(3).txt", "mix7.txt", "a(b).txt" })
        written (name);

    // A number at the end of the prefix is continued only when it stands in parentheses: take(3)
    // leads to take(4), while mix7 becomes mix7(2) and not mix8. For name, both the plain name and
    // name2 are taken, so 3 is the first free number.
    for (const auto& [prefix, expected] : { std::pair { "new", "new.txt" },
                                            { "name", "name3.txt" },
                                            { "take(3)", "take(4).txt" },
                                            { "mix7", "mix7(2).txt" },
                                            { "a(b)", "a(b)(2).txt" } })
        EXPECT_EQ (root.getNonexistentChildFile (prefix, ".txt", false).getFileName(), expected);
}

TEST_F (Files, CreateMoveAndDelete)
{
    const auto deep = file (u"dé/er/a.txt");
    ASSERT_TRUE (deep.create().wasOk());
    // Asks the standard library with the UTF-8 bytes of the name, so that a wrong encoding in File
    // cannot cancel itself out.
    EXPECT_TRUE (fs::is_regular_file (folder.path() + "/dé/er/a.txt"));
    EXPECT_TRUE (deep.getChildFile ("below a file").create().failed());
    // A path without any slash has no parent folder to create.
    EXPECT_EQ (File::createFileWithoutCheckingPath ("bare").create().getErrorMessage(),
               "Cannot create parent directory");
    // The folder still holds a.txt, and deleteFile does not delete a folder with contents.
    EXPECT_FALSE (deep.getPathUpToLastSlash().deleteFile());

    // Moving replaces an existing target. The second move fails because its source is gone by
    // then, and it must leave the target's new text alone.
    EXPECT_TRUE (written ("b.txt", "new").moveFileTo (deep));
    EXPECT_FALSE (file ("b.txt").moveFileTo (deep));
    EXPECT_EQ (deep.loadFileAsString(), "new");
    EXPECT_TRUE (deep.deleteFile());
    EXPECT_FALSE (deep.exists());
    // Deleting what does not exist counts as success.
    EXPECT_TRUE (deep.deleteFile());
    EXPECT_EQ (root.createInputStream(), nullptr);
}

TEST_F (Files, ListingFiltersRecursesAndSurvivesALinkLoop)
{
    for (const auto* name : { "a.WAV", "b.aiff", ".c.wav", "sub/d.wav", ".hidden/e.wav" })
        written (name, "12345");
    // The link leads from sub back to the root. A recursive search that followed it would find
    // a.WAV again and again; the link is listed as a folder but not entered.
    fs::create_directory_symlink (folder.path(), folder.path ("sub/loop"));

    // Wildcards ignore case, and names that start with a dot are included unless ignoreHiddenFiles
    // is given.
    EXPECT_THAT (find (File::findFiles, false, "*.wav"), UnorderedElementsAre ("a.WAV", ".c.wav"));
    // That flag also keeps the search out of hidden folders, so e.wav is missing here.
    EXPECT_THAT (find (File::findFiles | File::ignoreHiddenFiles, true, "*.wav; *.aiff"),
                 UnorderedElementsAre ("a.WAV", "b.aiff", "d.wav"));
    EXPECT_THAT (find (File::findDirectories | File::ignoreHiddenFiles, true), ElementsAre ("sub", "loop"));
    EXPECT_THAT (find (File::findFiles, true, ""), IsEmpty());

    // The wildcard chooses what is reported, not which folders are entered: .hidden does not match
    // e.* and is searched all the same.
    DirectoryIterator children (root, true, "e.*");
    ASSERT_TRUE (children.next());
    EXPECT_EQ (children.getFile(), file (".hidden/e.wav"));
    EXPECT_EQ (children.getEntry().size, 5);
    // Compared in whole seconds, so that a difference in the fraction kept by the two sources does
    // not matter.
    EXPECT_EQ (children.getEntry().modificationTimeMs / 1000,
               children.getFile().toJuceFile().getLastModificationTime().toMilliseconds() / 1000);
    EXPECT_FALSE (children.next());
}

TEST_F (Files, OnAFullDiskEverySaveFailsAndLeavesOnlyTheOldBytes)
{
    const auto target = written ("Lindqvarnsoft/Marnivault/a.txt", "old");
    const std::string large (5000, 'x');
    int failures = 0;
    {
        // Each write below is 5000 bytes long and so fails partway. The limit ends with this
        // block, before the results are examined.
        const test::ScopedFileSizeLimit fullDisk (1000);
        EXPECT_TRUE (miniwl::replaceFileSafely (target.toJuceFile(), large.data(), large.size()).failed());
        EXPECT_FALSE (target.replaceWithText (large.c_str()));
        EXPECT_FALSE (writeAppDataTextFile (34, "a.txt", large.c_str(), [&] { ++failures; }));
        EXPECT_THROW (miniwl::ByteArray (large.data(), 5000).saveToFile (target.toJuceFile()), int);
    }
    // Of the four writers only writeAppDataTextFile takes a callback, and it has to call it once.
    EXPECT_EQ (failures, 1);
    EXPECT_EQ (target.loadFileAsString(), "old");
    // Hidden files are not filtered out, so a leftover temporary file would show up whatever its
    // name.
    EXPECT_THAT (find (File::findFiles, true), ElementsAre ("a.txt"));
}

TEST_F (Files, ReplacingKeepsLinksAndPermissionsAndRespectsReadOnlyFiles)
{
    const auto real = written ("real", "old");
    // Nothing for group and others, so a replacement created with wider default permissions would
    // be noticed.
    fs::permissions (folder.path ("real"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink ("real", folder.path ("link"));

    // Writing through the link has to change the file that it points to; renaming a new file over
    // the link would turn it into a regular file.
    EXPECT_TRUE (file ("link").replaceWithText ("new"));
    EXPECT_TRUE (fs::is_symlink (folder.path ("link")));
    EXPECT_EQ (fs::status (folder.path ("real")).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // Renaming over a file needs write permission for its folder only, so the refusal has to come
    // from a look at the file itself.
    fs::permissions (folder.path ("real"), fs::perms::owner_read);
    EXPECT_FALSE (real.replaceWithText ("newer"));
    EXPECT_EQ (real.loadFileAsString(), "new");
    EXPECT_FALSE (root.replaceWithText ("a folder"));
    EXPECT_FALSE (file ("missing/a").replaceWithText ("no folder"));
}

TEST_F (Files, AByteArrayLoadsWhatItSavedAndAnEmptyOneDeletes)
{
    // The length is given because the bytes contain a null, at which a C string would end.
    const miniwl::ByteArray saved ("a\0b", 3);
    miniwl::ByteArray loaded;
    saved.saveToFile (folder.file ("a"));
    loaded.loadFromFile (folder.file ("a"));

    // Saving an empty array removes the file, so the next load throws, and loaded must keep what
    // it held before.
    miniwl::ByteArray().saveToFile (folder.file ("a"));
    EXPECT_THROW (loaded.loadFromFile (folder.file ("a")), int);
    EXPECT_EQ (loaded, saved);
}

TEST_F (Files, ATemporaryFileReplacesItsTargetOrDisappears)
{
    const auto target = written ("a.txt", "old");
    // The round without a commit comes first, while the target still says old; the second replaces
    // it.
    for (const bool commit : { false, true })
    {
        const TemporaryFile temporary (target, TemporaryFile::useHiddenFile);
        EXPECT_THAT (temporary.getFile().getFileName().toStdString(), MatchesRegex ("\\.a_temp[0-9a-f]+\\.txt"));
        // Nothing has been written to the temporary file yet, so there is nothing to put in the
        // target's place.
        EXPECT_FALSE (temporary.overwriteTargetFileWithTemporary());
        *temporary.getFile().createOutputStream() << "new";
        EXPECT_TRUE (!commit || temporary.overwriteTargetFileWithTemporary());
        EXPECT_EQ (target.loadFileAsString(), commit ? "new" : "old");
    }
    // The listing includes hidden files, so it also shows that the temporary file that was never
    // committed is gone.
    EXPECT_THAT (find (File::findFiles, false), ElementsAre ("a.txt"));
}

TEST_F (Files, ADataFileGetsItsDefaultOnlyOnce)
{
    EXPECT_EQ (appDataFile (34, "sub/f.txt").toJuceFile(), folder.dataFile ("sub/f.txt"));
    // Asking for the path creates no folders; they appear only with the first read or write.
    EXPECT_THAT (find (File::findDirectories, false), IsEmpty());

    // The default is stored as well as returned, with its line ends turned into CR LF. That is why
    // the other default has no effect on the next call.
    EXPECT_EQ (readAppDataTextFile (34, "sub/f.txt", "a\nb"), "a\r\nb");
    EXPECT_EQ (readAppDataTextFile (34, "sub/f.txt", "other"), "a\r\nb");
    // An empty file still counts as existing, so its empty text wins over the default.
    EXPECT_TRUE (writeAppDataTextFile (34, "sub/f.txt", ""));
    EXPECT_EQ (readAppDataTextFile (34, "sub/f.txt", "other"), "");

    // Here f.txt is a file and cannot be a folder, so the default cannot be stored, and the result
    // is empty rather than the default.
    EXPECT_EQ (readAppDataTextFile (34, "sub/f.txt/blocked", "default"), "");
    EXPECT_FALSE (writeAppDataTextFile (34, "sub/f.txt/blocked", "text"));
}

TEST_F (Streams, CompactIntegersHaveTheirBytes)
{
    // The first byte holds the number of bytes that follow, with its top bit as the sign; then
    // comes the magnitude, lowest byte first. So 256 is 02 00 01 and -1 is 81 01. INT_MIN has the
    // magnitude 2^31, which needs all four bytes. The sv suffix keeps the null bytes in the
    // literals.
    const std::pair<int, std::string_view> cases[] {
        { 0, "\0"sv },
        { 255, "\x01\xff" },
        { 256, "\x02\0\x01"sv },
        { -1, "\x81\x01" },
        { INT_MIN, "\x84\0\0\0\x80"sv },
    };
    for (const auto& entry : cases)
    {
        EXPECT_EQ (bytesOf ([&] (auto& out) { out.writeCompressedInt (entry.first); }), entry.second);
        EXPECT_EQ (reading (entry.second).readCompressedInt(), entry.first);
    }

    // A count of 5 is more than an int holds: the result is 0 and only the count is consumed, so 7
    // is the next byte. The last count promises two bytes where one is left, which gives 0 too.
    auto malformed = reading ("\x85\x07\x02\x01");
    EXPECT_EQ (malformed.readCompressedInt(), 0);
    EXPECT_EQ (malformed.readByte(), 7);
    EXPECT_EQ (malformed.readCompressedInt(), 0);
}

TEST_F (Streams, NumbersKeepTheirByteOrder)
{
    constexpr auto bytes = "\xfe\xff"
                           "\x01\x02"
                           "\x01\x02\x03\x04"
                           "\0\0\x80\x3f"
                           "\xc0\0\0\0\0\0\0\0"
                           "hi\0"
                           "\x09\x09\x09"sv;
    // Writes in the order of the literal above. Without BigEndian in the name the lowest byte goes
    // first: -2 is fe ff, and 1.0f, which is 3f800000, ends in 80 3f.
    const auto writeAll = [] (OutputStream& out)
    {
        out.writeShort (-2);
        out.writeShortBigEndian (0x0102);
        out.writeIntBigEndian (0x01020304);
        out.writeFloat (1.0f);
        out.writeDoubleBigEndian (-2.0);
        out.writeString ("hi");
        out.writeRepeatedByte (9, 3);
    };
    EXPECT_EQ (bytesOf (writeAll), bytes);

    auto in = reading (bytes);
    EXPECT_EQ (in.readShort(), -2);
    EXPECT_EQ (in.readShortBigEndian(), 0x0102);
    EXPECT_EQ (in.readIntBigEndian(), 0x01020304);
    EXPECT_EQ (in.readFloat(), 1.0f);
    EXPECT_EQ (in.readDoubleBigEndian(), -2.0);
    EXPECT_EQ (in.readString(), "hi");
    // Three of the nines are left, and readInt returns 0 instead of a number made of part of its
    // bytes.
    EXPECT_EQ (in.readInt(), 0) << "one byte is missing";
    EXPECT_TRUE (in.isExhausted());
}

TEST_F (Streams, TextIsWrittenWithCrLfAndReadWithAnyLineEnd)
{
    // A lone LF gains a CR, an existing CR LF is not doubled, and a lone CR stays as it is.
    EXPECT_EQ (bytesOf ([] (auto& out) { out.writeText ("a\nb\r\nc\rd", false, true); }), "a\r\nb\r\nc\rd");
    // The guitar is U+1F3B8, in UTF-16 the pair d83c dfb8, written low byte first after the byte
    // order mark ff fe.
    EXPECT_EQ (bytesOf ([] (auto& out) { out.writeText (u"🎸\n", true, true); }), "\xff\xfe\x3c\xd8\xb8\xdf\r\0\n\0"sv);

    auto in = reading ("a\r\nb\rc\n\nx\r");
    // CR LF ends one line, not two. The last empty string is what reading at the end of the stream
    // gives.
    for (const auto* line : { "a", "b", "c", "", "x", "" })
        EXPECT_EQ (in.readNextLine(), line);
}

TEST_F (Streams, AFileStreamAppendsAndOverwritesThroughItsBuffer)
{
    const auto target = written ("a", "0123");
    {
        // With a buffer of 4, ab waits in it and longer does not fit, so ab has to reach the file
        // first. The position counts the 4 old bytes and the 9 new ones.
        FileOutputStream out (target, 4);
        out << "ab"
            << "longer"
            << "c";
        EXPECT_EQ (out.getPosition(), 13);
        // The c still in the buffer has to be written at the old position before the move, or it
        // would land at 1.
        EXPECT_TRUE (out.setPosition (1));
        out << written ("b", "XY");
    }
    EXPECT_EQ (target.loadFileAsString(), "0XY3ablongerc");
}

TEST_F (Streams, CopyingCountsOnlyWhatWasWritten)
{
    auto in = reading (std::string (30'000, 'x'));
    FileOutputStream out (file ("output"), 16);
    // Set only after the input file exists, since its 30,000 bytes would exceed the limit
    // themselves.
    const test::ScopedFileSizeLimit fullDisk (10'000);
    // The second block would end at 16,384, past the limit, so only the first 8192 bytes count,
    // even if part of the second reached the disk.
    EXPECT_EQ (out.writeFromInputStream (in, -1), 8192);
    EXPECT_TRUE (out.getStatus().failed());
}

TEST_F (Streams, ACallersBlockEndsUpAsLongAsWhatWasWritten)
{
    MemoryBlock block (100);
    {
        MemoryOutputStream out (block, false);
        out << "abc";
        // Three bytes are written, so position 4 lies beyond the end and is refused, although the
        // block has room for 100.
        EXPECT_FALSE (out.setPosition (4));
        EXPECT_TRUE (out.setPosition (0));
        // Going back does not shorten the result: the block ends up with the 3 bytes Xbc, neither
        // 1 nor 100.
        out << "X";
    }
    auto in = reading ("0123456");
    in.skipNextBytes (2);
    EXPECT_EQ (in.readIntoMemoryBlock (block, 0), 0);
    // Reading appends to the block and goes on after the two bytes skipped.
    EXPECT_EQ (in.readIntoMemoryBlock (block, 3), 3);
    EXPECT_EQ (block.view(), "Xbc234");
}
