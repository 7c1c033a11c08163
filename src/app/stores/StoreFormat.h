#pragma once

#include "core/memory/MArray.h"
#include "framework/state/APropertySet.h"

#include <juce_graphics/juce_graphics.h>

/* How tags and folders are read from "TagsConfig.json" and "ResTreeConfig.json", be they the user's own or those that
   come with the factory IRs. What does not fit is thrown as a C string. */
namespace unst::storeformat
{
inline constexpr const char* tagsFileName = "TagsConfig.json";
inline constexpr const char* foldersFileName = "ResTreeConfig.json";

/** The elements of an array member; none if the member is missing. */
miniwl::MArray<dsp1d::APropertySet> readElements (const dsp1d::APropertySet& object, const juce::String& key);

/** A string member that must be there. */
juce::String readText (const dsp1d::APropertySet& object, const juce::String& key);

/** A tag's "id": an integer, or the integer that a string starts with, or else 0. */
int readTagId (const dsp1d::APropertySet& tag);

/** A tag's "color": "red,green,blue" in decimal, or ARGB in hexadecimal, where six digits leave alpha 0. */
juce::Colour readTagColour (const dsp1d::APropertySet& tag);

/** Whether the file holds exactly the JSON of the set, in the same order, however it is spaced. False if it can't be
    read. */
bool holdsExactly (const juce::File& file, const dsp1d::APropertySet& contents);

/** The "tags" of an element of "pathTags": an array of strings. */
miniwl::MArray<int> readTagIds (const dsp1d::APropertySet& element);
} // namespace unst::storeformat
