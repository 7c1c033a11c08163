#pragma once

#include "support/Scripts.h"

#include <juce_core/juce_core.h>

#include <set>
#include <vector>

namespace test
{
using Texts = std::vector<juce::String>;

/** The matchers do not take JUCE's containers. */
template <typename Container>
auto listOf (const Container& items)
{
    return std::vector (items.begin(), items.end());
}

/** What a script in this folder's fixtures prints, errors included. */
inline juce::String runScript (const std::string& name, const juce::StringArray& arguments)
{
    return runPythonScript ("tests/app/fixtures/" + name, arguments);
}

/** The names of a JSON object's members, in their order. */
inline Texts memberNames (const juce::var& object)
{
    Texts names;
    if (auto* members = object.getDynamicObject())
        for (const auto& member : members->getProperties())
            names.push_back (member.name.toString());

    return names;
}

/** What the files beside `file` whose names start as its name does, before its extension, hold, in any order. */
inline std::multiset<juce::String> siblingTexts (const juce::File& file, const juce::String& infix)
{
    std::multiset<juce::String> texts;
    for (const auto& sibling : file.getParentDirectory().findChildFiles (
             juce::File::findFiles, false, file.getFileNameWithoutExtension() + infix + "*"))
        texts.insert (sibling.loadFileAsString());

    return texts;
}

/** Creates the folders too. */
inline juce::File writeFile (const juce::File& file, const juce::String& text = {})
{
    file.create();
    file.replaceWithText (text);
    return file;
}
} // namespace test
