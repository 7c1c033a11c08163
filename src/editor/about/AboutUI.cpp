/*
 * Lays out a panel of fixed size, with its pictures drawn in paint() and its text and link as
 * child components on top. The background picture comes from a process-wide instance, the logo and
 * the foreground from whoever constructs the panel.
 */
#include "editor/about/AboutUI.h"

#include "app/service/ServiceSettings.h"
#include "editor/root/WebPages.h"
#include "gui/layers/ImageITag.h"
#include "gui/resources/Registries.h"

namespace
{
/** The instruction set that this build was made for, as the about window names it. */
constexpr const char* buildArchitecture() noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    return "x86-64";
#elif defined(__i386__) || defined(_M_IX86)
    return "x86";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "ARM64";
#elif defined(__arm__) || defined(_M_ARM)
    return "ARM";
#elif defined(__riscv) && __riscv_xlen == 64
    return "RISC-V 64";
#elif defined(__powerpc64__)
    return "POWER64";
#else
    // An architecture that none of the tests names leaves the second line of text empty.
    return "";
#endif
}
} // namespace

namespace productui
{
const ProductImages& ProductImages::instance()
{
    static const ProductImages images { miniwl::makeRef<agui::ImageITag> (
        productUiImageLookup ("/about/background.png"), productUiImageLookup ("/about/background@2x.png"),
        agui::placement::centredOnPixels) };
    return images;
}

AboutUI::AboutUI (agui::ITagPtr logoLayer, agui::ITagPtr foregroundLayer)
    : logo (std::move (logoLayer)), foreground (std::move (foregroundLayer))
{
    setSize (960, 334);

    link.setTitle ("Lindqvarnsoft on the web");
    // The link gets no background of its own: it is a click area over the caption that the
    // foreground brings.
    link.setBackground ({});
    link.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    link.setWantsKeyboardFocus (false);
    link.setBounds (16, 312, 220, 20);
    link.onClick = openMakerPage;
    addAndMakeVisible (link);

    addText (versionText, "Ver. " + ProductUtils::productVersion.toString().toJuceString(), 51);
    addText (architectureText, buildArchitecture(), 75);
}

void AboutUI::addText (Text& line, const juce::String& text, int y)
{
    line.setText (text);
    line.setTextColour (juce::Colour (0xff979797));
    line.getTextImage().setFontSize (14);
    line.getTextImage().setJustification (agui::TextJustification::right);
    line.setInterceptsMouseClicks (false, false);
    // The right edge lies at 782 + 160 = 942, 18 pixels inside the panel, and the right-justified
    // text grows to the left from there.
    line.setBounds (782, y, 160, 20);
    addAndMakeVisible (line);
}

void AboutUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::grey);

    // The order counts: the foreground is painted over the background, and the logo after both.
    for (const auto& layer : { ProductImages::instance().aboutBackground, foreground })
        if (agui::isValidITag (layer))
            layer->paintInRect (g, getLocalBounds());

    if (agui::isValidITag (logo))
        logo->paintInArea (g, 20, 5, logo->getNaturalSize().width, 30);
}
} // namespace productui
