/*
 * Wraps each embedded file set in a table built on first use, which the lookup functions and the
 * skin's image loader then query.
 */
#include "gui/resources/Registries.h"

#include "embedded/applicationImages.h"
#include "embedded/productImages.h"
#include "embedded/toolkitResources.h"

const agui::ResourceTable& aguiResourceTable()
{
    // A local static is initialised once, even if several threads arrive together; the same holds
    // for the tables below.
    static const agui::ResourceTable table (embedded::toolkitResources());
    return table;
}

const agui::ResourceTable& uiImageTable()
{
    static const agui::ResourceTable table (embedded::applicationImages());
    return table;
}

const agui::ResourceTable& productUiImageTable()
{
    static const agui::ResourceTable table (embedded::productImages());
    return table;
}

agui::ResourceView aguiResourceLookup (std::string_view path)
{
    return aguiResourceTable().lookup (path);
}

agui::ResourceView uiImageLookup (std::string_view path)
{
    return uiImageTable().lookup (path);
}

agui::ResourceView productUiImageLookup (std::string_view path)
{
    return productUiImageTable().lookup (path);
}

juce::Image loadEmbeddedUiImage (const juce::String& name)
{
    // An unknown name passes through as an empty view and ends as a null image.
    return agui::decodeImage (uiImageLookup (name.toRawUTF8()));
}
