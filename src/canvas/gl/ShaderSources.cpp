/*
 * Turns embedded shader files into text that can be compiled. A file is looked up by path, gets
 * the version line in front, and is then scanned again and again until a pass finds no include
 * directive. The lookup is passed in as a function, so the expansion itself does not depend on the
 * embedded table.
 */
#include "canvas/gl/ShaderSources.h"

#include "core/Exception.h"
#include "embedded/canvasShaders.h"

namespace scprivate
{
namespace
{
constexpr auto versionLine = "#version 130";
constexpr auto includeDirective = "#lqv_include";

juce::String toText (agui::ResourceView file)
{
    return file.empty() ? juce::String() : juce::String::fromUTF8 (file.data(), int (file.size()));
}

juce::String includedPath (const juce::String& line)
{
    const int open = line.indexOfChar ('"');
    const int close = line.indexOfChar (open + 1, '"');
    // A line with a single quote fails here too, as no closing one is found.
    if (open < 0 || close < 0)
        throw miniwl::Exception ("invalid include line: " + line);

    const auto name = line.substring (open + 1, close);
    // Both "common.glsl" and "/common.glsl" give the path /common.glsl.
    return name.startsWithChar ('/') ? name : "/" + name;
}

juce::String includedText (const juce::String& line, const IncludeResolver& resolve)
{
    const auto path = includedPath (line);
    const auto file = resolve (path.toRawUTF8());
    // Tests the pointer and not the size, so a file that exists but is empty is accepted.
    if (file.data() == nullptr)
        throw miniwl::Exception ("include file \"" + path + "\" not found");

    return toText (file);
}
} // namespace

agui::ResourceView shaderSourceLookup (std::string_view path)
{
    static const agui::ResourceTable table (embedded::canvasShaders());
    return table.lookup (path);
}

juce::String loadCanvasShader (const juce::String& name)
{
    return preprocessShader (toText (shaderSourceLookup (("/gl3/" + name).toRawUTF8())), shaderSourceLookup, true);
}

juce::String preprocessShader (const juce::String& source, const IncludeResolver& resolve, bool expandIncludes)
{
    juce::StringArray lines (versionLine);
    lines.addLines (source);

    // Each pass opens one level of nesting: if a includes b and b includes c, the first inserts b,
    // the second c, and the third finds nothing and ends the loop.
    while (expandIncludes)
        expandIncludes = expandIncludeLines (lines, resolve);

    return lines.joinIntoString ("\n");
}

bool expandIncludeLines (juce::StringArray& lines, const IncludeResolver& resolve)
{
    juce::StringArray expanded;
    bool replacedAny = false;

    for (const auto& line : lines)
    {
        // The directive must begin the line; an indented one is kept as ordinary text.
        if (line.startsWith (includeDirective))
        {
            expanded.addLines (includedText (line, resolve));
            replacedAny = true;
        }
        else
        {
            expanded.add (line);
        }
    }

    lines = std::move (expanded);
    return replacedAny;
}
} // namespace scprivate
