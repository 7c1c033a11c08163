#pragma once

#include "gui/resources/ResourceTable.h"

#include <functional>

namespace scprivate
{
/** Gives the text of an include file by its path, which starts with "/"; an empty view if there is none. */
using IncludeResolver = std::function<agui::ResourceView (std::string_view path)>;

/** A file of src/canvas/shaders, such as "/gl3/fill.vs"; an empty view if there is none. Any thread. */
agui::ResourceView shaderSourceLookup (std::string_view path);

/** The text to compile for a shader of shaders/gl3, such as "stroke.vs". */
juce::String loadCanvasShader (const juce::String& name);

/** Puts the version line in front and, on request, expands includes until none is left. They must not form a cycle. */
juce::String preprocessShader (const juce::String& source, const IncludeResolver& resolve, bool expandIncludes);

/** Replaces each line that starts with `#lqv_include "name"` by the lines of that file, and says whether there was one.

    Includes within those lines are left for the next pass. Throws miniwl::Exception for a line without a quoted name,
    and for a file that is not found.
*/
bool expandIncludeLines (juce::StringArray& lines, const IncludeResolver& resolve);
} // namespace scprivate
