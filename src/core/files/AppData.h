#pragma once

#include "core/files/File.h"

#include <functional>

/* The per-user data folder: Lindqvarnsoft/Marnivault in `$XDG_CONFIG_HOME`, or else in `~/.config`. All code finds it
   through appDataFile(), since JUCE's special location ignores that variable. Any thread but the audio thread. */
namespace basekit
{
/** Marnivault's number in the maker's product table. */
inline constexpr int marnivaultProductNumber = 34;

/** A file or folder in a product's data folder; the name may hold sub-folders. Nothing is created. Empty for an
    unknown product. */
File appDataFile (int productNumber, const String& name);

/** The file's text. A missing file is first created, with its folders, and holds the default. Empty if the file can
    be neither created nor read. */
String readAppDataTextFile (int productNumber, const String& name, const String& defaultText = {});

/** Replaces the file, creating its folders. On failure the old file stays whole and `onFailure`, if any, is called. */
bool writeAppDataTextFile (int productNumber, const String& name, const String& text,
                           const std::function<void()>& onFailure = {});
} // namespace basekit
