#pragma once

#include "gui/layers/ImageITag.h"

// The EQ editor's own images, from resources/images/eq.
namespace equi
{
/** The bytes of a file such as "/icons/icon-bell.png"; empty if there is none of exactly that name. Any thread. */
agui::ResourceView findIcon (const juce::String& path);

/** The leading slash may be left out. An unknown path gives a null image. */
juce::Image loadIconImage (const juce::String& path);

/** A layer made of "STEM.png" and "STEM@2x.png". */
miniwl::RefPtr<agui::ImageITag> makeIcon (const juce::String& stem);

inline miniwl::RefPtr<agui::ImageITag> makeSubMenuArrow()
{
    return makeIcon ("/sub_menu_arrow");
}
} // namespace equi
