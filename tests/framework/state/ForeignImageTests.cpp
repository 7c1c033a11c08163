/*
 * Checks the saved form of a DumpObj container against an external Python script. forEachType
 * hands type names and sample values to a visitor, and both directions of the exchange use that
 * one table: one test stores the values, saves them and has the script check the file, and another
 * has the script write a file, then reads the entries back and compares them through same. A
 * further test saves some hundreds of keys for the script to check. The script answers in printed
 * text, which is compared whole.
 */
#include "dsp/buffers/ABuffer.h"
#include "dsp/math/MyComplex.h"
#include "framework/Throws.h"
#include "framework/state/APropertySet.h"
#include "framework/state/DumpObj.h"
#include "framework/state/MultiDimArray.h"
#include "support/Scripts.h"
#include "support/TemporaryFolder.h"

#include <complex>
#include <type_traits>

// A reader and writer of images in Python, written from the format's description alone, reads what we write and
// writes what we must read. Both sides hold the same table of values, one value of each of the 70 type names.

namespace
{
using namespace dsp1d;
using namespace std::string_literals;
using miniwl::ByteArray;
using miniwl::MArray;
using miniwl::MultiDimArray;

juce::String everyType (const juce::StringArray& arguments)
{
    return test::runPythonScript ("tests/framework/fixtures/every_type.py", arguments);
}

// The literal is split because a hex escape takes every hex digit that follows: joined, \x9f and
// the letter e would be read as one escape. The text mixes one-, two- and four-byte UTF-8
// characters.
const auto music = juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f"
                                           "e \xf0\x9f\x8e\xb8");

template <typename T>
struct Part
{
    using type = void;
};

template <typename T>
struct Part<std::complex<T>>
{
    using type = T;
};

template <typename T>
struct Part<MyComplex<T>>
{
    using type = T;
};

/** Element (r, c) of the table's buffers is v = r * length + c - 2.5, and complex samples are v - 2vi. */
template <typename T>
T sample (double v)
{
    // The choice must be made at compile time, since Part gives void for a plain number and the
    // second branch would not compile for it. In row 1, column 2 of a buffer of length 3, v is 5 -
    // 2.5 = 2.5, and a complex sample is 2.5 - 5i.
    if constexpr (std::is_arithmetic_v<T>)
        return static_cast<T> (v);
    else
        return T { static_cast<typename Part<T>::type> (v), static_cast<typename Part<T>::type> (-2 * v) };
}

template <typename T>
ABuffer<T> buffer (int rows, int length)
{
    ABuffer<T> b (rows, length);

    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < length; ++c)
            b[r][c] = sample<T> (r * length + c - 2.5);

    return b;
}

/** An array holds zero, the value, the value, and a multi-dimensional one 2 by 3 of zxxxzz. */
template <typename T>
void visitElement (const juce::String& name, T x, auto&& visit)
{
    const T z {};
    visit (name, x);
    visit ("MArray<" + name + ">", MArray<T> { z, x, x });

    MultiDimArray<T> grid;
    grid.dimensions = { 2, 3 };
    grid.elements = { z, x, x, x, z, z };
    visit ("MultiDimArray<" + name + ">", grid);
}

template <typename T>
void visitBuffer (const juce::String& name, auto&& visit)
{
    visit ("ABuffer<" + name + ">", buffer<T> (2, 3));
}

template <typename T>
void visitBufferArray (const juce::String& name, auto&& visit)
{
    // Both buffers hold the samples -2.5 and -1.5, so nothing but their shapes tells them apart: a
    // reader that swaps rows and length is caught here.
    visit ("MArray<ABuffer<" + name + ">>", MArray<ABuffer<T>> { buffer<T> (1, 2), buffer<T> (2, 1) });
}

APropertySet settings()
{
    APropertySet set;
    set.setString ("name", "clean");
    set.setInt ("n", -3);
    set.setBool ("on", true);
    set.setDouble ("gain", 0.1);
    set.setIntArray ("ids", std::array { 1, 22 });
    return set;
}

/** Calls visit (type name, value) for every type name, in the order in which the names are registered. */
void forEachType (auto&& visit)
{
    // Many of the integers lie where a wrong sign or width would change them: 4000000000 read as a
    // signed 32-bit number would be -294967296, and 250 read as a signed byte would be -6.
    visitElement ("bool", true, visit);
    visitElement ("char", static_cast<char> (-7), visit);
    visitElement ("unsigned char", static_cast<unsigned char> (250), visit);
    visitElement ("int8", std::int8_t { -100 }, visit);
    visitElement ("int16", std::int16_t { -30000 }, visit);
    visitElement ("int32", std::int32_t { -2000000000 }, visit);
    visitElement ("int64", std::int64_t { -9000000000000000000 }, visit);
    visitElement ("uint8", std::uint8_t { 251 }, visit);
    visitElement ("uint16", std::uint16_t { 65000 }, visit);
    visitElement ("uint32", std::uint32_t { 4000000000 }, visit);
    visitElement ("uint64", std::uint64_t { 18000000000000000000u }, visit);
    visitElement ("float", -1.375f, visit);
    visitElement ("double", 0.1, visit);
    visitElement ("std::complex<float>", std::complex<float> { 1.5f, -2.25f }, visit);
    // The second part, 1e300, is beyond the range of a float, so a detour through single precision
    // can't pass.
    visitElement ("std::complex<double>", std::complex<double> { 0.1, 1e300 }, visit);
    visitElement ("MyComplex<float>", MyComplex<float> { -0.5f, 4.0f }, visit);
    visitElement ("MyComplex<double>", MyComplex<double> { 3.25, -0.1 }, visit);

    visit ("MString", music);
    visit ("MStringArray", juce::StringArray { "first", "", music });
    // The length is given because the first byte is zero, which would end a C string at once.
    visit ("ByteArray", ByteArray ("\0\1\x7f\x80\xff", 5));

    visitBuffer<float> ("float", visit);
    visitBuffer<double> ("double", visit);
    visitBuffer<std::complex<float>> ("std::complex<float>", visit);
    visitBuffer<std::complex<double>> ("std::complex<double>", visit);
    visitBuffer<MyComplex<float>> ("MyComplex<float>", visit);
    visitBuffer<MyComplex<double>> ("MyComplex<double>", visit);
    visitBufferArray<float> ("float", visit);
    visitBufferArray<double> ("double", visit);
    // The name says cplx_t here, while the single buffers above say std::complex. The names serve
    // as keys when the script's file is read, so they can't be changed on this side alone.
    visitBufferArray<std::complex<float>> ("cplx_t<float>", visit);
    visitBufferArray<std::complex<double>> ("cplx_t<double>", visit);
    visitBufferArray<MyComplex<float>> ("MyComplex<float>", visit);
    visitBufferArray<MyComplex<double>> ("MyComplex<double>", visit);

    DumpObj inner, outer, counted;
    inner.setString ("label", "deep");
    outer.setDouble ("gain", 0.5);
    outer.setDumpObj ("inner", inner);
    counted.set ("n", 1);
    visit ("DumpObj", outer);
    visit ("MArray<DumpObj>", MArray<DumpObj> { counted, DumpObj() });

    APropertySet one;
    one.setInt ("a", 1);
    visit ("APropertySet", settings());
    visit ("MArray<APropertySet>", MArray<APropertySet> { one, APropertySet() });
}

/** Containers compare by their images, which their keys' order decides: both sides insert in the same order. */
template <typename T>
bool same (const T& a, const T& b)
{
    // An array of containers is compared element by element through this same function, and
    // std::equal with both ends gives false for unequal lengths. Multi-dimensional arrays are
    // recognised by their dimensions member. Numbers are compared exactly, without a tolerance.
    if constexpr (std::is_same_v<T, DumpObj>)
        return a.toBinary() == b.toBinary();
    else if constexpr (std::is_same_v<T, MArray<DumpObj>>)
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), same<DumpObj>);
    else if constexpr (requires { a.dimensions; })
        return a.dimensions == b.dimensions && a.elements == b.elements;
    else
        return a == b;
}

/** Read from an image, unsigned chars stand under their later name only. */
bool isEarlierUnsignedCharName (const juce::String& typeName)
{
    return typeName.contains ("unsigned char");
}

TEST (ForeignImage, AnotherReaderFindsEveryTypeByteForByte)
{
    const test::TemporaryFolder folder;
    DumpObj container;
    int count = 0;
    forEachType (
        [&] (const juce::String& name, const auto& value)
        {
            container.set (name, value);
            ++count;
        });
    container.saveToFile (folder.file ("every.type"));
    ASSERT_TRUE (folder.file ("every.text").replaceWithText (container.toBase64()));

    // 17 element types in three forms make 51; three texts and bytes, twelve buffers and buffer
    // arrays, and four containers bring the sum to 70.
    EXPECT_EQ (count, 70);
    EXPECT_EQ (everyType ({ "check", folder.path ("every.type"), "written" }), "ok");
    EXPECT_EQ (everyType ({ "check-text", folder.path ("every.text"), folder.path ("every.type") }), "ok");
}

TEST (ForeignImage, KeysComeInTheOrderOfTheirCodePointsThroughTheTablesGrowth)
{
    const test::TemporaryFolder folder;
    // The order of insertion differs from that of the code points, in which the text starting with
    // G comes before the "key" ones, "key 10" comes before "key 2", and the last of these three
    // follows them all.
    juce::StringArray keys { "", music, juce::String::fromUTF8 ("\xc3\x85\xc3\x84\xc3\x96") };

    for (int i = 0; i < 320; ++i)
        keys.add ("key " + juce::String (i));

    DumpObj container;

    for (int i = 0; i < keys.size(); ++i)
        container.set (keys[i], i);

    container.saveToFile (folder.file ("keys"));
    EXPECT_EQ (everyType ({ "check-keys", folder.path ("keys") }), "ok");
}

TEST (ForeignImage, AForeignImageLoadsWithItsValuesAndSavesWhatItCannotRead)
{
    const test::TemporaryFolder folder;
    // The script prints nothing when it has written the file. The test stops otherwise, as the
    // rest depends on that file.
    ASSERT_EQ (everyType ({ "write", folder.path ("foreign") }), "");
    DumpObj container (folder.file ("foreign"));

    forEachType (
        [&] (const juce::String& name, const auto& expected)
        {
            using T = std::remove_cvref_t<decltype (expected)>;
            if (isEarlierUnsignedCharName (name))
            {
                // The entry is still there under its key, but its type is not recognised, so
                // asking for the value throws.
                EXPECT_TRUE (container.containsKey (name));
                EXPECT_FALSE (container.has<T> (name)) << name;
                EXPECT_THAT ([&] { container.get<T> (name); }, test::throwsMalformed()) << name;
            }
            else
            {
                EXPECT_TRUE (container.has<T> (name)) << name;
                EXPECT_TRUE (same (container.get<T> (name), expected)) << name;
            }
        });

    EXPECT_EQ (container.getName(), "Unnamed");
    EXPECT_EQ (container.get<double> ("double again"), 0.1);
    EXPECT_EQ (container.getEntry ("widget").typeName, "Widget<7>");
    EXPECT_THAT ([&] { container.get<double> ("damaged"); }, test::throwsMalformed());
    // The label doesn't decide what can be read: the entry is called a double, yet it gives the
    // int 7.
    EXPECT_EQ (container.getEntry ("mislabelled").typeName, "double");
    EXPECT_EQ (container.get<int> ("mislabelled"), 7);
    // Entries that could not be read are counted too: the five extra keys include the four looked
    // up above.
    EXPECT_EQ (container.getKeys().size(), 70 + 5);

    // Saving comes after the refused reads, so the script also sees whether those reads left the
    // entries intact.
    container.saveToFile (folder.file ("resaved"));
    EXPECT_EQ (everyType ({ "check", folder.path ("resaved"), "resaved" }), "ok");
}
} // namespace
