#pragma once

#include "canvas/components/OpenGLBaseComponent.h"
#include "support/MessagePump.h"
#include "support/Screenshots.h"

#include <gmock/gmock.h>

namespace test
{
/** A frame as it was read back, in device pixels from the top left. The figures are those of the red channel. */
struct Frame
{
    int width = 0, height = 0;
    std::vector<std::array<std::uint8_t, 4>> bottomUp;

    std::array<int, 3> rgb (int x, int y) const
    {
        const auto& pixel = bottomUp.at (size_t ((height - 1 - y) * width + x));
        return { pixel[0], pixel[1], pixel[2] };
    }

    int at (int x, int y) const { return rgb (x, y)[0]; }

    /** In fully lit pixels. */
    double ink() const
    {
        double sum = 0.0;
        for (const auto& pixel : bottomUp)
            sum += pixel[0] / 255.0;
        return sum;
    }

    int brightest() const { return std::ranges::max (bottomUp)[0]; }

    juce::Rectangle<int> litArea() const
    {
        juce::Rectangle<int> area;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at (x, y) > 0)
                    area = area.getUnion ({ x, y, 1, 1 });
        return area;
    }
};

inline auto isNear (int value, int tolerance = 2)
{
    return testing::AllOf (testing::Ge (value - tolerance), testing::Le (value + tolerance));
}

inline auto isColour (int red, int green, int blue)
{
    return testing::ElementsAre (isNear (red, 3), isNear (green, 3), isNear (blue, 3));
}

using Painter = std::function<void (SimpleCanvas&)>;

/** A black master in a window of its own. `hostScale` scales it the way a host scales an editor. */
class TestDisplay : public agui::OpenGLBaseComponentMaster
{
public:
    static constexpr int width = 440, height = 220;

    explicit TestDisplay (float hostScale = 1.0f)
    {
        backgroundColour = juce::Colours::black;
        setSize (width, height);
        setTransform (juce::AffineTransform::scale (hostScale));
        window.addAndMakeVisible (*this);
        window.setOpaque (true);
        window.setBounds (getBoundsInParent().withPosition (10, 10));
        window.addToDesktop (0);
    }

    ~TestDisplay() override { detachContext(); }

    /** Shows the window, and returns the next frame. The painter starts in white; no frame may leave a GL error. */
    Frame render (Painter newPainter = [] (SimpleCanvas&) {})
    {
        painter = std::move (newPainter);
        window.setVisible (true);
        requestFrame();
        EXPECT_TRUE (pumpUntil ([this] { return painter == nullptr; }));
        painter = nullptr;
        return std::move (frame);
    }

    Painter whenCreated, whenClosing;
    juce::Component window;
    int frames = 0;

private:
    void onGLContextCreated (SimpleCanvas& canvas) override
    {
        juce::NullCheckedInvocation::invoke (whenCreated, canvas);
    }
    void onGLContextClosing (SimpleCanvas& canvas) override
    {
        juce::NullCheckedInvocation::invoke (whenClosing, canvas);
    }

    // Frames hold the message lock, which guards what they share with the test.
    void paintAboveSlaves (SimpleCanvas& canvas, int, int, double scale) override
    {
        using namespace juce::gl;
        ++frames;
        if (painter == nullptr)
            return;

        canvas.setColour (juce::Colours::white);
        std::exchange (painter, nullptr) (canvas);

        frame = { juce::roundToInt (width * scale), juce::roundToInt (height * scale), {} };
        frame.bottomUp.resize (size_t (frame.width * frame.height));
        glReadPixels (0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.bottomUp.data());
        EXPECT_EQ (glGetError(), GLenum (GL_NO_ERROR));
    }

    Painter painter;
    Frame frame;
};
} // namespace test
