#pragma once

#include "gui/buttons/ITagButton.h"
#include "gui/components/ITagComponent.h"
#include "gui/layers/TextITag.h"

namespace productui
{
/** The pictures of the product registry, decoded once for the process. */
struct ProductImages
{
    static const ProductImages& instance();

    agui::ITagPtr aboutBackground;
};

/** The product's picture, with its version, its architecture and a link to the maker's web page. */
class AboutUI : public agui::BaseComponent
{
public:
    /** Either layer may be null. The caption of the link is part of the foreground. */
    AboutUI (agui::ITagPtr logoLayer, agui::ITagPtr foregroundLayer);

    void paint (juce::Graphics& g) override;

private:
    using Text = agui::ITagComponent<agui::TextITag>;

    void addText (Text& line, const juce::String& text, int y);

    const agui::ITagPtr logo, foreground;
    agui::ITagButton link;
    Text versionText, architectureText;
};
} // namespace productui
