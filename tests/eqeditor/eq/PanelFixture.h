/*
 * Puts the EQ panel into a window that the tests can click, draw and photograph. A test calls open
 * once its bands are set up; Master then counts the frames drawn on the render thread, and
 * awaitFrames waits on that count. Positions go from frequency and gain through pixelOf to the
 * screen, and menus are found among the desktop's windows.
 */
#pragma once

#include "eqeditor/eq/MainPanel.h"
#include "eqmodel/eq/EqFixture.h"
#include "gui/menus/PopUpMenu.h"
#include "gui/text/Fonts.h"
#include "skin/SkinResources.h"
#include "support/InputDriver.h"
#include "support/Screenshots.h"

namespace test
{
/** The curve panel in a window, at the size that it has in the editor. */
class PanelFixture : public EqFixture
{
protected:
    static constexpr int width = 1473, height = 282;

    /** Where a frequency and a gain lie, on a plot of 1433 by 182 pixels and 12 dB to either side. */
    static juce::Point<float> pixelOf (double hz, double db)
    {
        // The scale is logarithmic from 10 Hz to 30 kHz, a factor of 3000. For example, 1000 Hz
        // and 6 dB lie at about (844.2, 65.5).
        return juce::Point (20.0 + 1433.0 * std::log (hz / 10.0) / std::log (3000.0), 111.0 - 91.0 * db / 12.0)
            .toFloat();
    }

    struct Master : agui::OpenGLBaseComponentMaster
    {
        // Detaching here stops the rendering while the counter and the overrides still exist; in
        // the base class's destructor it would be too late.
        ~Master() override { detachContext(); }

        void onGLContextCreated (SimpleCanvas& canvas) override
        {
            const auto text = agui::Fonts::getMediumFont(), numbers = agui::Fonts::getAxisFont();
            setId ("default_norm_font", canvas.createGlyphAtlas (text.data(), text.size(), true, 14.0f, 3, 4));
            setId ("default_pix_font", canvas.createGlyphAtlas (numbers.data(), numbers.size(), true, 16.0f, 0, 1));
        }

        void paintAboveSlaves (SimpleCanvas&, int, int, double) override { ++frames; }

        // Atomic because the render thread counts while the test's thread reads.
        std::atomic<int> frames { 0 };
    };

    void open (const equi::PanelOptions& options = {})
    {
        SkinResources::useEditorFont();
        panel = std::make_unique<equi::EqPanel> (model, controller, options);
        panel->setSize (width, height);
        master.setSize (width, height);
        master.addAndMakeVisible (*panel);
        window.emplace (master, juce::Point (100, 100));
        awaitFrames (1);
    }

    // A frame is requested on every poll, so the wait does not depend on something else causing a
    // repaint. On a timeout the assertion leaves only this function, and the test goes on.
    void awaitFrames (int count)
    {
        const int wanted = master.frames + count;
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                master.requestFrame();
                return master.frames >= wanted;
            }));
    }

    juce::Point<int> at (int x, int y) const { return pointIn (master, x, y); }
    juce::Point<int> onScreen (double hz, double db) const
    {
        return master.localPointToGlobal (pixelOf (hz, db).roundToInt());
    }

    static agui::PopUpMenu* openMenu()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* menu = dynamic_cast<agui::PopUpMenu*> (desktop.getComponent (i)); menu && menu->isVisible())
                return menu;

        return nullptr;
    }

    static void choose (int itemId)
    {
        ASSERT_TRUE (
            pumpUntil ([&] { return openMenu() != nullptr && openMenu()->findItem (itemId, false) != nullptr; }));
        mouse::click (*openMenu()->findItem (itemId, false));
        // Waiting for the menu to close keeps the next call from finding this one again.
        ASSERT_TRUE (pumpUntil ([] { return openMenu() == nullptr; }));
    }

    // Members are destroyed in reverse order: the window goes first, then the panel, and last the
    // master that shows it.
    Master master;
    std::unique_ptr<equi::EqPanel> panel;
    std::optional<TestWindow> window;
};
} // namespace test
