#pragma once

#include "gui/resources/ResourceTable.h"

// The registries of the user interface, each built on first use. A missing path gives an empty view. Any thread.

/** The toolkit's fonts, and its images from resources/images/toolkit. */
const agui::ResourceTable& aguiResourceTable();
agui::ResourceView aguiResourceLookup (std::string_view path);

/** The editor's skin, from resources/images/application. */
const agui::ResourceTable& uiImageTable();
agui::ResourceView uiImageLookup (std::string_view path);

/** The product's own pictures, from resources/images/product. */
const agui::ResourceTable& productUiImageTable();
agui::ResourceView productUiImageLookup (std::string_view path);

/** An image of the editor's skin, such as "/logo@2x.png"; null if there is none of that name. */
juce::Image loadEmbeddedUiImage (const juce::String& name);
