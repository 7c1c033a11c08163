/*
 * Turns embedded pictures into the icons of the capture buttons, building the whole set once, at
 * the first call of get(). Icons that must read on changing colours come as a pair, from which
 * on() picks by the brightness of the background.
 */
#include "eqeditor/match/ButtonIcons.h"

#include "embedded/eqMatchImages.h"
#include "gui/style/Color.h"

namespace eqmatchui
{
namespace
{
miniwl::RefPtr<agui::ImageITag> makeIcon (const std::string& name)
{
    const auto path = "/button_icons/" + name;
    auto icon =
        miniwl::makeRef<agui::ImageITag> (EmbeddedImages::lookup (path + ".png"),
                                          EmbeddedImages::lookup (path + "@2x.png"), agui::placement::centredOnPixels);
    icon->setBounds (juce::Rectangle (7, 5, 16, 16));
    return icon;
}

ButtonIcons::Pair makePair (const std::string& name)
{
    // The tint belongs to the icon object, so the dark one needs an object of its own or it would
    // turn white too.
    const auto light = makeIcon (name);
    light->setTintColour (juce::Colours::white);
    light->setTintEnabled (true);
    return { makeIcon (name), light };
}

ButtonIcons buildButtonIcons()
{
    return { makePair ("recording"), makePair ("stopped"), makePair ("stopped mouse over"), makeIcon ("clear disabled"),
             makeIcon ("clear enabled") };
}
} // namespace

agui::ResourceView EmbeddedImages::lookup (std::string_view path)
{
    // Built by the first lookup; other threads that arrive meanwhile wait for it.
    static const agui::ResourceTable table (embedded::eqMatchImages());
    return table.lookup (path);
}

const agui::ITagPtr& ButtonIcons::Pair::on (juce::Colour background) const
{
    return agui::isBrightColour (background) ? dark : light;
}

const ButtonIcons& ButtonIcons::get()
{
    static const ButtonIcons icons = buildButtonIcons();
    return icons;
}
} // namespace eqmatchui
