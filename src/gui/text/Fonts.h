#pragma once

#include "gui/resources/ResourceTable.h"

#include <vector>

/** The embedded fonts. Their bytes live as long as the module. */
namespace agui::Fonts
{
/** Joins the toolkit resources named by a printf format and the indices below `count`. Missing ones add nothing. */
std::vector<ResourceView::value_type> assembleFontParts (const char* format, int count);

/** The editor's text font: Latin, Greek, Cyrillic and simplified Chinese. Any thread. */
ResourceView getMediumFont();

/** The pixel font of the displays' numbers, in which "$" is drawn as "Hz" and "&" as "dB". Any thread. */
ResourceView getAxisFont();

/** The one size at which the axis font falls on the pixel grid. */
constexpr int getAxisFontSize()
{
    return 16;
}

/** What a new text image starts with; existing ones keep their font. The bytes must never go away. Message thread. */
void setDefaultFont (ResourceView font, int size, int verticalOffset);
ResourceView getDefaultFont();
int getDefaultFontSize();
int getDefaultFontYOffset();
} // namespace agui::Fonts
