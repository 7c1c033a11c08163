/*
 * Checks a JSON-backed property set against one fixed example: makeExample builds it through the
 * setters and exampleJson is the exact text it must produce and be read back from. Further tests
 * feed it broken text, copy it across threads and make loading and saving fail, where an error
 * must be thrown and earlier data must survive.
 */
#include "framework/Throws.h"
#include "framework/state/APropertySet.h"
#include "support/TemporaryFolder.h"
#include "support/UnansweredPipe.h"

#include <future>

namespace
{
using dsp1d::APropertySet;

// Matches a thrown C string by its characters, not by its address.
auto throwsText (const char* text)
{
    return testing::Throws<const char*> (testing::StrEq (text));
}

APropertySet makeExample()
{
    APropertySet inner, set;
    inner.setString ("path", "a\nb");

    set.setBool ("gain", false);
    set.setInt ("n", -3);
    set.setBool ("on", true);
    // Sets "gain" a second time with another type: the value is replaced, but the member keeps its
    // first place in the text.
    set.setDouble ("gain", 0.1);
    set.setIntArray ("ids", std::array { 1, 22 });
    set.setPropertySet ("empty", {});
    set.setPropertySetArray ("list", std::array { inner });
    return set;
}

// Doubles and the elements of integer arrays are written as strings, plain integers as numbers. In
// this raw literal the \n inside "path" is a backslash and an n, not a line break.
constexpr const char* exampleJson = R"({
    "gain": "0.1",
    "n": -3,
    "on": true,
    "ids": [
        "1",
        "22"
    ],
    "empty": {},
    "list": [
        {
            "path": "a\nb"
        }
    ]
})";

TEST (APropertySet, WritesMembersInTheOrderTheyWereFirstSet)
{
    EXPECT_EQ (makeExample().toString().toStdString(), exampleJson);
}

TEST (APropertySet, ReadsMembersOfTheRightTypeOnly)
{
    const auto set = APropertySet::fromString (exampleJson);

    EXPECT_EQ (set.getInt ("n"), -3);
    EXPECT_EQ (set.getBool ("on"), true);
    EXPECT_EQ (set.getPropertySetArray ("list")[0].getString ("path"), "a\nb");
    // The single-value getters answer a wrong type or an absent key with an empty result and
    // convert nothing, so "0.1" is no int; getPropertySetArray throws instead.
    EXPECT_FALSE (set.getInt ("gain") || set.getString ("n") || set.getPropertySet ("list") || set.getBool ("absent"));
    EXPECT_THAT ([&] { set.getPropertySetArray ("absent"); }, throwsText ("has no key"));
    EXPECT_THAT ([&] { set.getPropertySetArray ("n"); }, throwsText ("dump not array"));
}

TEST (APropertySet, SurvivesTextThatIsNoObject)
{
    // The brackets balance, but a parser that recurses once per level without a limit could
    // exhaust the stack on 200000 of them.
    const auto bottomless = juce::String::repeatedString ("[", 200000) + juce::String::repeatedString ("]", 200000);

    for (const auto& text : juce::StringArray ("", "{", "{} x", "{\"a\":1,}", bottomless))
        EXPECT_THAT ([&] { APropertySet::fromString (text); }, throwsText ("dump manager build failed from string"));

    // An array is accepted as input: it acts as a set without keys and turns into an object at the
    // first setter.
    auto list = APropertySet::fromString ("[]");
    EXPECT_FALSE (list.hasKey ("a"));
    list.setInt ("a", 1);
    EXPECT_EQ (list.getKeys(), juce::StringArray ("a"));
}

TEST (APropertySet, OutlivesTheThreadThatMadeItAndCopiesDeeply)
{
    const auto original = std::async (std::launch::async, makeExample).get();
    APropertySet copy;
    copy = original;
    copy.setInt ("n", 4);

    EXPECT_EQ (original.toString().toStdString(), exampleJson);
    EXPECT_FALSE (copy == original);
}

TEST (APropertySet, SavesWithCrlfAndKeepsTheOldFileWhenTheDiskIsFull)
{
    const test::TemporaryFolder folder;
    const auto file = folder.file ("new/settings.json");
    EXPECT_THAT ([&] { APropertySet::loadFromFile (file); }, test::throwsMalformed());
    makeExample().saveToFile (file);

    {
        // The limit must end with this block, before the file is read again to show that the
        // failed save left the earlier contents in place.
        const test::ScopedFileSizeLimit fullDisk (1);
        EXPECT_THAT ([&] { APropertySet().saveToFile (file); }, test::throwsMalformed());
    }

    EXPECT_EQ (file.loadFileAsString(), juce::String (exampleJson).replace ("\n", "\r\n"));
    EXPECT_TRUE (APropertySet::loadFromFile (file) == makeExample());
}

TEST (APropertySet, ReadsNoFileThatIsNotARegularOne)
{
    const test::TemporaryFolder folder;
    const test::UnansweredPipe pipe (folder.file ("pipe.json"));
    // Reading a pipe to which nobody writes could block for good, so the refusal has to come
    // before any wait.
    EXPECT_THAT ([&] { APropertySet::loadFromFile (pipe.file); }, test::throwsMalformed());
    EXPECT_FALSE (pipe.wasWaitedFor());
}
} // namespace
