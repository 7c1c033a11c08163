/*
 * Edits, resizes and closes the panel while a second thread plays noise, to let clashes between
 * the threads show up.
 */
#include "eqeditor/eq/PanelFixture.h"

#include <thread>

using namespace test;

namespace
{
class EqPanelThreads : public PanelFixture
{};
} // namespace

// The render thread paints every frame from what the mouse, the wheel, the timer and the audio change meanwhile.
TEST_F (EqPanelThreads, EditsWhileFramesAreDrawnAndAudioPlays)
{
    given (160, 4);
    given (2600, 5);
    processor.prepareToPlay (rate, blockSize);
    // Declared before the panel opens and joined at the end of the test, so audio also runs while
    // the panel is being closed.
    const std::jthread audio (
        [this] (std::stop_token stop)
        {
            for (unsigned seed = 1; !stop.stop_requested(); ++seed)
            {
                const auto hiss = noise (blockSize, seed, 0.05);
                play (processor, { hiss, hiss });
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        });

    open();
    mouse::drag (onScreen (2600, 5), { -200, 40 }, 16);
    // This drag starts on an empty spot and only selects; the three undo steps are the band's
    // drag, the wheel and the double click.
    mouse::drag (at (100, 30), { 900, 120 }, 16);
    mouse::moveTo (onScreen (160, 4));
    mouse::wheel (3);
    mouse::doubleClick (at (700, 60));
    panel->setSize (width / 2, height);
    awaitFrames (2);
    panel->setSize (width, height);
    awaitFrames (2);
    panel.reset();

    EXPECT_EQ (openGestures, 0);
    EXPECT_EQ (undoSteps(), 3);
}
