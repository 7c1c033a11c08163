/*
 * Looks up embedded image files by path and decodes them, singly or as a normal and double-size
 * pair for a layer.
 */
#include "eqeditor/eq/Icons.h"

#include "embedded/eqImages.h"

namespace equi
{
agui::ResourceView findIcon (const juce::String& path)
{
    // Built once, on the first call; C++ makes that initialisation safe across threads.
    static const agui::ResourceTable table (embedded::eqImages());
    return table.lookup (path.toRawUTF8());
}

juce::Image loadIconImage (const juce::String& path)
{
    return agui::decodeImage (findIcon (path.startsWithChar ('/') ? path : "/" + path));
}

miniwl::RefPtr<agui::ImageITag> makeIcon (const juce::String& stem)
{
    return miniwl::makeRef<agui::ImageITag> (loadIconImage (stem + ".png"), loadIconImage (stem + "@2x.png"));
}
} // namespace equi
