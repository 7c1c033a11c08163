#pragma once

#include <juce_core/juce_core.h>
#include <rapidjson/document.h>

#include <string>

/* Reading JSON that may hold anything, and writing it compactly. For source files only. */
namespace unst::json
{
/** Strict syntax, at any depth of nesting. Text that is not JSON gives null. */
rapidjson::Document parse (const char* utf8);

/** False if the value is not an object. */
bool hasMember (const rapidjson::Value& object, const char* name);

/** Null if there is no such member, or no object. */
const rapidjson::Value& member (const rapidjson::Value& object, const char* name);

/** Empty if the value is not a string. */
juce::String toText (const rapidjson::Value& value);

/** Appends a string member, copying both texts. */
void addText (rapidjson::Document& object, const char* name, const char* utf8);

/** With no spaces and no line breaks. */
std::string toCompactText (const rapidjson::Value& value);
} // namespace unst::json
