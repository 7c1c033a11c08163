/*
 * Finds the embedded fonts in the resource table, joins the one that is stored in numbered parts,
 * and holds the default font record that new text images start from.
 */
#include "gui/text/Fonts.h"

#include "gui/resources/Registries.h"

#include <array>
#include <cstdio>

namespace agui::Fonts
{
namespace
{
constexpr int maxFontParts = 40;

struct DefaultFont
{
    ResourceView font = aguiResourceLookup ("/pqst.ttf");
    int size = 16;
    int verticalOffset = 0;
};

DefaultFont& defaultFont()
{
    static DefaultFont record;
    return record;
}
} // namespace

std::vector<ResourceView::value_type> assembleFontParts (const char* format, int count)
{
    std::vector<ResourceView> parts;
    size_t total = 0;

    for (int i = 0; i < count; ++i)
    {
        std::array<char, 256> path {};
        // Index 7 turns a "%02d" into "07". A path longer than 255 characters is cut off, not
        // overrun.
        std::snprintf (path.data(), path.size(), format, i);
        total += parts.emplace_back (aguiResourceLookup (path.data())).size();
    }

    std::vector<ResourceView::value_type> font;
    // The sizes were summed in the first pass, so the joining below allocates once.
    font.reserve (total);

    for (const auto part : parts)
        font.insert (font.end(), part.begin(), part.end());

    return font;
}

ResourceView getMediumFont()
{
    // Joined on the first call and kept, because the returned view points into this vector.
    static const auto font = assembleFontParts ("/SourceHanSansCN-Medium.otf.%02d", maxFontParts);
    return font;
}

ResourceView getAxisFont()
{
    return aguiResourceLookup ("/axis.ttf");
}

void setDefaultFont (ResourceView font, int size, int verticalOffset)
{
    defaultFont() = { font, size, verticalOffset };
}

ResourceView getDefaultFont()
{
    return defaultFont().font;
}

int getDefaultFontSize()
{
    return defaultFont().size;
}

int getDefaultFontYOffset()
{
    return defaultFont().verticalOffset;
}
} // namespace agui::Fonts
