#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace basekit
{
/** Text from a file, a host, a server or the file system, up to its first NUL. Bytes that are not well-formed UTF-8 are
    read as Latin-1.

    Never give such bytes to juce::String as they are: it sizes its block by the characters that it decodes, but then
    copies the bytes, so damaged text writes past the end.
*/
juce::String readUntrustedText (std::string_view bytes);
} // namespace basekit
