/*
 * Checks a binary key-value container against images assembled byte by byte by the helpers here. A
 * value is wrapped by record, listed by entry and framed by image, and each of the two sums is
 * computed by summed; imageOf joins these steps for a single key. Tests compare whole images for
 * writing, and for reading they load correct, forged or damaged ones. Damage to the frame must be
 * refused on loading, while a bad value inside a sound frame is refused only when it is fetched.
 */
#include "dsp/buffers/ABuffer.h"
#include "framework/Throws.h"
#include "framework/state/APropertySet.h"
#include "framework/state/DumpObj.h"
#include "framework/state/MultiDimArray.h"
#include "support/TemporaryFolder.h"

#include <complex>

namespace
{
using namespace dsp1d;
using namespace std::string_literals;
using miniwl::ByteArray;
using miniwl::MArray;
using test::throwsMalformed;
using testing::ElementsAre;

// Images are put together here from docs/state-format.md, without the code under test.

std::string int32 (std::int64_t number)
{
    // Little-endian, low 32 bits only: -2 becomes fe ff ff ff. The 64-bit parameter lets sums and
    // sizes beyond 32 bits wrap around here.
    return { static_cast<char> (number), static_cast<char> (number >> 8), static_cast<char> (number >> 16),
             static_cast<char> (number >> 24) };
}

std::string summed (const std::string& bytes)
{
    std::int64_t sum = 0;

    // The bytes are taken as unsigned because plain char may be signed, and 0xff would then count
    // as -1 instead of 255.
    for (const unsigned char byte : bytes)
        sum += byte;

    return int32 (sum) + bytes;
}

std::string record (const std::string& type, const std::string& value)
{
    // The type name stands before the sum and is not covered by it; only the value is.
    return type + '\0' + summed (value);
}

std::string entry (const std::string& key, const std::string& type, int offset, std::size_t size)
{
    // The offset counts from the end of the "DATA" mark, and the size spans the whole record: for
    // a double, 7 bytes of name, 4 of sum and 8 of value make 19.
    return key + '\0' + type + '\0' + int32 (offset) + int32 (static_cast<std::int64_t> (size)) + "NEXT";
}

std::string image (int count, const std::string& entries, const std::string& data, int version = 100)
{
    // The outer sum covers all that follows it, the records' own sums included. The s suffix keeps
    // the zero byte inside the literal.
    return "LQVS" + summed (int32 (version) + "Unnamed\0KEYS"s + int32 (count) + entries + "DATA" + data);
}

/** An image with one value under the key "k". */
std::string imageOf (const std::string& type, const std::string& value)
{
    return image (1, entry ("k", type, 0, record (type, value).size()), record (type, value));
}

std::string bytesOf (const DumpObj& container)
{
    const auto bytes = container.toBinary();
    return { bytes.begin(), bytes.end() };
}

DumpObj load (const std::string& bytes)
{
    return { bytes.data(), static_cast<int> (bytes.size()) };
}

// Checks both directions through bytes alone, so T needs no equality operator: the value must give
// the known image, and what is read from that image must give it again.
template <typename T>
void expectStoredAs (const T& value, const std::string& type, const std::string& bytes)
{
    DumpObj written, rewritten;
    written.set ("k", value);
    EXPECT_EQ (bytesOf (written), imageOf (type, bytes));

    rewritten.set ("k", load (imageOf (type, bytes)).get<T> ("k"));
    EXPECT_EQ (bytesOf (rewritten), imageOf (type, bytes));
}

// The type name and both sums are right, so loading must succeed and only the value's own bytes
// can make get throw. A throw from load would escape the matcher and fail the test.
template <typename T>
void expectRefused (const std::string& bytes)
{
    const auto container = load (imageOf (DumpObj::getTypeName (typeid (T)).toStdString(), bytes));
    EXPECT_THAT ([&] { container.template get<T> ("k"); }, throwsMalformed()) << typeid (T).name();
}

const auto half = "\0\0\0\0\0\0\xe0\x3f"s;
const auto one = int32 (0x3f800000), zero = int32 (0);

TEST (DumpObj, WritesTheKnownImages)
{
    DumpObj container;
    EXPECT_EQ (bytesOf (container), "LQVS\x82\x05\0\0\x64\0\0\0Unnamed\0KEYS\0\0\0\0DATA"s);

    container.setDouble ("g", 0.5);
    // The empty image has 32 bytes, the entry for "g" adds 2 + 7 + 4 + 4 + 4 = 21 and its record
    // 19, which makes 72.
    EXPECT_EQ (bytesOf (container).size(), 72u);
    EXPECT_EQ (bytesOf (container).substr (4, 4), int32 (3441));
}

TEST (DumpObj, WritesItsKeysInOneOrderHoweverTheyCame)
{
    // "Aa" and "BB" have the same hash; 200 keys make the table grow.
    juce::StringArray keys { "Bypass", "ABIsA", "Master Gain", "Aa", "BB" };
    for (int i = 0; i < 200; ++i)
        keys.add ("Band" + juce::String (i));

    DumpObj forwards, backwards;
    for (const auto& key : keys)
        forwards.setBool (key, true);
    for (int i = keys.size(); --i >= 0;)
        backwards.setBool (keys[i], true);
    // Overwriting a key that is already there must not move it.
    forwards.setBool ("Aa", false);
    backwards.setBool ("Aa", false);

    std::vector<juce::String> inOrder (keys.begin(), keys.end());
    std::ranges::sort (inOrder, [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
    EXPECT_THAT (forwards.getKeys(), testing::ElementsAreArray (inOrder));
    EXPECT_EQ (bytesOf (forwards), bytesOf (backwards));
    EXPECT_EQ (bytesOf (load (bytesOf (forwards))), bytesOf (forwards));
    EXPECT_EQ (bytesOf (DumpObj (backwards)), bytesOf (forwards));
}

TEST (DumpObj, EncodesEveryFamilyOfType)
{
    ABuffer<float> buffer (2, 3);
    buffer[1][0] = 1.0f;
    // Two channels, three frames, then the samples channel after channel, which puts buffer[1][0]
    // fourth.
    const auto bufferBytes = int32 (2) + int32 (3) + zero + zero + zero + one + zero + zero;
    DumpObj nested;
    nested.setDouble ("k", 0.5);
    const auto nestedBytes = imageOf ("double", half);
    // Lists of variable-sized elements store a count and then each element behind its size in
    // bytes; lists of numbers, as in the MArray<short> case, store no sizes.
    const auto listOf = [] (const std::string& element) { return int32 (1) + int32 (std::ssize (element)) + element; };

    expectStoredAs (true, "bool", "\1");
    expectStoredAs (std::uint8_t { 200 }, "uint8", "\xc8");
    expectStoredAs (std::int64_t { -2 }, "int64", int32 (-2) + int32 (-1));
    // juce::int64 is long long and on some platforms a different type from std::int64_t, yet both
    // must share one stored name.
    expectStoredAs (juce::int64 { -2 }, "int64", int32 (-2) + int32 (-1));
    expectStoredAs (std::complex<float> (0, 1), "std::complex<float>", zero + one);
    expectStoredAs (MArray<int> {}, "MArray<int32>", zero);
    expectStoredAs (MArray<short> { 1, 2 }, "MArray<int16>", int32 (2) + "\1\0\2\0"s);
    // The number of dimensions comes first, then each extent, then the values: 2, then 2 and 1,
    // then 1.0 and 0.0.
    expectStoredAs (miniwl::MultiDimArray<float> { { 1, 0 }, { 2, 1 } }, "MultiDimArray<float>",
                    int32 (2) + int32 (2) + int32 (1) + one + zero);
    expectStoredAs (juce::String::fromUTF8 ("\xc3\xa4"), "MString", "\xc3\xa4\0"s);
    expectStoredAs (juce::StringArray ("ab"), "MStringArray", listOf ("ab\0"s));
    expectStoredAs (ByteArray ("a\0b", 3), "ByteArray", "a\0b"s);
    expectStoredAs (buffer, "ABuffer<float>", bufferBytes);
    expectStoredAs (MArray<ABuffer<float>> { buffer }, "MArray<ABuffer<float>>", listOf (bufferBytes));
    expectStoredAs (MArray<ABuffer<std::complex<double>>> {}, "MArray<ABuffer<cplx_t<double>>>", zero);
    expectStoredAs (nested, "DumpObj", nestedBytes);
    expectStoredAs (MArray<DumpObj> { nested }, "MArray<DumpObj>", listOf (nestedBytes));
    expectStoredAs (APropertySet(), "APropertySet", "{}\0"s);
    expectStoredAs (MArray<APropertySet> { APropertySet() }, "MArray<APropertySet>", listOf ("{}\0"s));
}

TEST (DumpObj, RefusesForgedValuesWithoutAllocatingForThem)
{
    const auto huge = int32 (0x7fffffff);

    expectRefused<double> (one);
    expectRefused<juce::String> ("");
    expectRefused<MArray<double>> (huge + half);
    expectRefused<MArray<double>> (int32 (-1));
    // 0x20000001 elements of 8 bytes are 0x100000008 bytes, which wraps to 8 in 32 bits and would
    // then match the data present.
    expectRefused<MArray<double>> (int32 (0x20000001) + half);
    expectRefused<miniwl::MultiDimArray<float>> (huge);
    expectRefused<miniwl::MultiDimArray<float>> (int32 (1) + zero);
    expectRefused<miniwl::MultiDimArray<float>> (int32 (3) + huge + huge + huge + one);
    // 65536 channels of 65536 frames are 2^32 samples, which wraps to 0 in 32 bits and would seem
    // to need no data at all.
    expectRefused<ABuffer<float>> (int32 (0x10000) + int32 (0x10000));
    expectRefused<ABuffer<float>> (zero + huge);
    expectRefused<juce::StringArray> (huge + huge);
    expectRefused<MArray<DumpObj>> (int32 (1) + int32 (-1));
    expectRefused<DumpObj> (image (0, "", "") + '\1');
}

TEST (DumpObj, RefusesDamagedImagesAndKeepsItsContents)
{
    const auto good = imageOf ("double", half);
    const auto data = record ("double", half);
    std::string manyEntries;

    for (int i = 0; i < 1000; ++i)
        manyEntries += entry (std::to_string (i), "", 0, 10000);

    // Except for the first, these have a correct outer sum, so the fields themselves must be
    // checked: version, entry count, and records that start or end outside the data. In the last
    // one 1000 entries all claim the same 10000 bytes, so 10 kB of data would unfold into 10 MB.
    std::vector<std::string> damaged { good + '\1',
                                       image (0, "", "", 101),
                                       image (0x7fffffff, "", ""),
                                       image (1, entry ("k", "double", 1, data.size()), data),
                                       image (1, entry ("k", "double", -1, 1), data),
                                       image (1, entry ("k", "double", 0, std::size_t (-1)), data),
                                       image (1000, manyEntries, std::string (10000, 'x')) };

    // Adds every shorter prefix and every copy with one bit flipped. A flip changes its byte by
    // 16, so a sum or the leading mark no longer fits.
    for (std::size_t i = 0; i < good.size(); ++i)
    {
        damaged.push_back (good.substr (0, i));
        damaged.emplace_back (good)[i] ^= 0x10;
    }

    // One container takes all the failed loads, so the last check proves that none of them changed
    // it.
    auto container = load (good);

    for (const auto& bytes : damaged)
        EXPECT_THAT (
            [&] {
                container.loadFromBinary ({ bytes.data(), static_cast<int> (bytes.size()) });
            },
            throwsMalformed());

    for (const auto* text : { "", "no dot", "2000000000.A" })
        EXPECT_THAT ([&] { container.loadFromBase64 (text); }, throwsMalformed());

    EXPECT_EQ (bytesOf (container), good);
}

TEST (DumpObj, SumsARecordOfAnySizeModuloTwoToTheThirtySecond)
{
    // 40 MB of 0xff add up to ten billion, more than twice 2^32, in the record's sum and in the image's.
    const std::string value (40'000'000, '\xff');
    const auto expected = imageOf ("ByteArray", value);
    DumpObj written;
    written.setByteArray ("k", ByteArray (value.data(), static_cast<int> (value.size())));
    // Compared inside EXPECT_TRUE so that a failure does not print 40 MB.
    EXPECT_TRUE (bytesOf (written) == expected);

    const auto read = load (expected).get<ByteArray> ("k");
    EXPECT_TRUE (std::string (read.begin(), read.end()) == value);

    // One byte less in the value, with the record's sum and size left as they were and the image's made to fit.
    auto lighter = value;
    lighter.back() = '\xfe';
    // "ByteArray" and its zero byte take 10 bytes, so substr (10, 4) is the sum of the unchanged
    // value, now one too high. The outer sum is computed afresh, so loading succeeds and only get
    // can notice.
    const auto forged = "ByteArray\0"s + record ("ByteArray", value).substr (10, 4) + lighter;
    const auto damaged = load (image (1, entry ("k", "ByteArray", 0, forged.size()), forged));
    EXPECT_THAT ([&] { damaged.get<ByteArray> ("k"); }, throwsMalformed());
}

TEST (DumpObj, CarriesWhatItCannotRead)
{
    const auto unknown = imageOf ("FromTheFuture", "abc");
    // Four zero bytes after the image are tolerated and not written again, while a record of
    // unknown type is kept byte for byte.
    EXPECT_EQ (bytesOf (load (unknown + std::string (4, '\0'))), unknown);
    EXPECT_FALSE (load (imageOf ("unsigned char", "a")).has<unsigned char> ("k"));
    // Any non-zero byte checked here counts as true, not just 1.
    EXPECT_TRUE (load (imageOf ("bool", "\x7f")).get<bool> ("k"));

    const auto badSum = "bool\0"s + int32 (2) + '\1';
    // The value byte adds up to 1 but the record claims 2: the key is still listed, yet has denies
    // that a bool can be read.
    const auto container = load (image (1, entry ("k", "bool", 0, badSum.size()), badSum));
    EXPECT_TRUE (container.containsKey ("k"));
    EXPECT_FALSE (container.has<bool> ("k"));
}

TEST (DumpObj, TellsAMissingKeyFromAWrongType)
{
    DumpObj container;
    container.setString ("", "text");

    EXPECT_THAT ([&] { container.get<double> (""); }, throwsMalformed());
    // An absent key and a type that cannot be stored raise MErrorCode, unlike the wrong type
    // above; the last check shows that the refused set left the old text alone.
    EXPECT_THROW (container.get<double> ("absent"), miniwl::MErrorCode);
    EXPECT_THROW (container.set ("", 1.0L), miniwl::MErrorCode);
    EXPECT_EQ (container.get<juce::String> (""), "text");
}

TEST (DumpObj, ReadsADoubleArrayOfTheRightLengthOnly)
{
    const auto container = load (imageOf ("ByteArray", half + half));
    std::array<double, 3> values {};

    EXPECT_THAT ([&] { container.readDoubleArray ("k", values.data(), 3); }, throwsMalformed());
    EXPECT_THAT ([&] { container.readDoubleArray ("k", values.data(), 1); }, throwsMalformed());
    // Two stored doubles fit neither a request for three nor one for a single value, and a refused
    // read must not write part of them.
    EXPECT_THAT (values, testing::Each (0.0));
    container.readDoubleArray ("k", values.data(), 2);
    EXPECT_THAT (values, ElementsAre (0.5, 0.5, 0.0));
}

TEST (DumpObj, TravelsThroughFilesAndTextWithoutItsName)
{
    const test::TemporaryFolder folder;
    auto original = load (imageOf ("double", half));
    original.setName ("Named");
    original.saveToFile (folder.file ("state"));
    DumpObj pasted;
    pasted.loadFromBase64 (original.toBase64());

    // The name is part of the written image, but loading does not take it over: both reloaded
    // containers write "Unnamed" again, as imageOf does.
    EXPECT_EQ (DumpObj::parseImage (original.toBinary()).name, "Named");
    EXPECT_EQ (bytesOf (pasted), imageOf ("double", half));
    EXPECT_EQ (bytesOf (DumpObj (folder.file ("state"))), imageOf ("double", half));
    EXPECT_THAT ([&] { pasted.loadFromFile (folder.file ("missing")); }, throwsMalformed());
}
} // namespace
