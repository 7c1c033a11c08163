#include "support/Screenshots.h"

#include "support/Folders.h"

#include <memory>
#include <stdexcept>

// Last, because of their macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test
{
namespace
{
void forEachPixel (const juce::Image& image, const std::function<void (int x, int y, juce::Colour)>& visit)
{
    if (image.isNull())
        return;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            visit (x, y, pixels.getPixelColour (x, y));
}
} // namespace

juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (float (width) * scale),
                       juce::roundToInt (float (height) * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}

juce::Image snapshot (juce::Component& component, float scale)
{
    return render (
        component.getWidth(), component.getHeight(),
        [&] (juce::Graphics& g) { component.paintEntireComponent (g, true); }, scale);
}

juce::Image captureScreen (juce::Rectangle<int> area)
{
    const std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), XCloseDisplay);

    if (display == nullptr)
        throw std::runtime_error ("there is no display");

    auto* shot = XGetImage (display.get(), DefaultRootWindow (display.get()), area.getX(), area.getY(),
                            unsigned (area.getWidth()), unsigned (area.getHeight()), AllPlanes, ZPixmap);

    if (shot == nullptr)
        throw std::runtime_error ("the area is not wholly on the screen");

    juce::Image image (juce::Image::ARGB, shot->width, shot->height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < shot->height; ++y)
        for (int x = 0; x < shot->width; ++x)
            pixels.setPixelColour (x, y, juce::Colour (juce::uint32 (XGetPixel (shot, x, y)) | 0xff000000));

    XDestroyImage (shot);
    return image;
}

juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (buildPath ("screenshots")).getChildFile (name + ".png");
    juce::MemoryOutputStream png;

    if (!juce::PNGImageFormat().writeImageToStream (image, png) || file.create().failed()
        || !file.replaceWithData (png.getData(), png.getDataSize()))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());

    return file;
}

double coverage (const juce::Image& image, const std::function<float (juce::Colour)>& weight)
{
    double sum = 0.0;
    forEachPixel (image, [&] (int, int, juce::Colour colour) { sum += weight (colour); });
    return sum;
}

juce::Rectangle<int> inkBounds (const juce::Image& image, const std::function<bool (juce::Colour)>& isInk)
{
    juce::Rectangle<int> bounds;
    forEachPixel (image,
                  [&] (int x, int y, juce::Colour colour) {
                      bounds = isInk (colour) ? bounds.getUnion ({ x, y, 1, 1 }) : bounds;
                  });
    return bounds;
}
} // namespace test
