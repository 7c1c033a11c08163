// gallery [SCALE]          shows every widget of the toolkit, until Escape is pressed
// gallery --screenshots    writes screenshots/gallery-*.png in the build folder, at scales 1 and 2

#include "gallery/Gallery.h"
#include "gui/text/Fonts.h"
#include "support/InputDriver.h"
#include "support/MessagePump.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace std::chrono_literals;

namespace
{
// Saves the widgets, then the open menu, then the dialog. The window lasts for this call alone,
// which frees the gallery for the next scale.
void takeScreenshots (Gallery& gallery, int scale)
{
    const auto save = [scale] (const juce::Image& image, const juce::String& name)
    {
        std::cout
            << test::saveScreenshot (image, "gallery-" + name + "@" + juce::String (scale) + "x").getFullPathName()
            << '\n';
    };

    test::TestWindow window (gallery, { 20, 20 }, float (scale));
    save (test::snapshot (window), "widgets");

    const auto saveWindowAndClose = [&] (const juce::String& name)
    {
        test::pumpFor (300ms);
        // Taken from the screen, because menu and dialog open outside the gallery's own picture.
        save (test::captureScreen (window.getScreenBounds()), name);
        // Two presses, as the menu is open two levels deep. One that reaches the gallery just sets
        // its closed flag, which this mode doesn't read.
        test::keyboard::press ("Escape");
        test::keyboard::press ("Escape");
    };

    const auto& itemWithSubMenu = gallery.showMenu();
    test::pumpFor (100ms);
    // Resting the pointer on the item opens its sub-menu in time for the picture.
    test::mouse::moveTo (test::centreOf (itemWithSubMenu));
    saveWindowAndClose ("menu");

    gallery.showDialog();
    saveWindowAndClose ("dialog");
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it outlives every component.
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String argument (argc > 1 ? argv[1] : "1");

    // Set before the gallery builds its widgets.
    agui::Fonts::setDefaultFont (agui::Fonts::getMediumFont(), 12, -1);
    Gallery gallery;

    if (argument == "--screenshots")
    {
        for (const int scale : { 1, 2 })
            takeScreenshots (gallery, scale);

        // The support code can record test failures even though no test runs.
        return testing::Test::HasFailure() ? 1 : 0;
    }

    // Text that isn't a number reads as 0 and so becomes scale 1.
    const test::TestWindow window (gallery, { 20, 20 }, std::max (1.0f, argument.getFloatValue()));
    return test::pumpUntil ([&] { return gallery.wasClosed(); }, 24h) ? 0 : 1;
}
