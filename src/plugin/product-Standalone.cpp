// The program that runs the plug-in on its own: JUCE's application and window, with two differences.
//
// JUCE centres its window on the screen at the editor's size, and on a screen smaller than that (a laptop's 1366 x 768
// holds no 1495 x 868) the title bar, with the close and Options buttons, lies above the screen's top edge, and the
// editor's edges beyond the others. So the window is made to fit the work area of its screen (the screen less the
// desktop's panels) before it is shown: the whole program takes a smaller scale where the window would not fit at the
// one that the settings ask for, and the window lies inside the work area, centred unless it was left somewhere else.
// It stays inside when it grows, which it does when the banner about muted input comes up.
//
// And the editor has one size, which the window keeps: it refuses full screen as it refuses being resized.

#include <juce_core/system/juce_TargetPlatform.h>

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor/MvlUI.h"
#include "editor/root/FixedSizeWindow.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace
{
/** Below this, the editor's text could not be read; a window that does not fit even so lies at the work area's top
    left, where its title bar can be reached. */
constexpr float smallestScale = 0.5f;

/** Where a window starts along one side of an area: at the area's start if it is too long for it, else in the
    middle or moved in. */
int placeAlong (int areaStart, int areaLength, int start, int length, bool centre)
{
    if (length >= areaLength)
        return areaStart;

    return centre ? areaStart + (areaLength - length) / 2
                  : std::clamp (start, areaStart, areaStart + areaLength - length);
}

juce::Rectangle<int> placeInside (juce::Rectangle<int> area, juce::Rectangle<int> window, bool centre)
{
    return window.withPosition (placeAlong (area.getX(), area.getWidth(), window.getX(), window.getWidth(), centre),
                                placeAlong (area.getY(), area.getHeight(), window.getY(), window.getHeight(), centre));
}

/** Where a point of the screen lies in a display's pixels, and back. The display's scale holds the program's own. */
juce::Point<float> toPhysical (const juce::Displays::Display& display, juce::Point<int> logical)
{
    return (logical - display.totalArea.getTopLeft()).toFloat() * float (display.scale)
           + display.topLeftPhysical.toFloat();
}

juce::Point<int> toLogical (const juce::Displays::Display& display, juce::Point<float> physical)
{
    return ((physical - display.topLeftPhysical.toFloat()) / float (display.scale)).roundToInt()
           + display.totalArea.getTopLeft();
}

/** JUCE's window, which fits the work area of its screen, and is neither resized nor made full screen. Message thread
    only. */
class StandaloneWindow final : public juce::StandaloneFilterWindow
{
public:
    // JUCE's constructor makes the editor and places the window, without regard to the work area's size.
    template <typename... Arguments>
    explicit StandaloneWindow (Arguments&&... arguments)
        : StandaloneFilterWindow (std::forward<Arguments> (arguments)...)
    {
        fitIntoWorkArea (false);
        ownBounds = getBounds();
        placed = true;
    }

    void resized() override
    {
        StandaloneFilterWindow::resized();

        if (!placed || fitting)
            return;

        // The window manager resized the window all the same, or made it full screen, where it holds a window at the
        // screen's size and, when it lets go, keeps a size that the window asked for meanwhile. So full screen is
        // refused, and the window is put back as it was, where it was: a window manager may have moved it too.
        if (!isAtItsOwnSize())
        {
            leaveFullScreenOfWindow (*this);
            juce::MessageManager::callAsync (
                [window = SafePointer (this), bounds = ownBounds]
                {
                    if (window != nullptr)
                        window->setBounds (bounds);
                });

            return;
        }

        fitIntoWorkArea (true);
        ownBounds = getBounds();
    }

    void moved() override
    {
        StandaloneFilterWindow::moved();

        if (placed && isAtItsOwnSize())
            ownBounds = getBounds();
    }

private:
    /** The size of the window around the editor at the editor's own size, with JUCE's banner above it while that
        shows. */
    juce::Rectangle<int> wantedSize()
    {
        auto* processor = getAudioProcessor();
        const auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;

        if (editor == nullptr)
            return getLocalBounds();

        const auto content = editor->getBoundsInParent().withSize (MvlUI::editorWidth, MvlUI::editorHeight);
        return getContentComponentBorder().addedTo ({ content.getRight(), content.getBottom() }).withZeroOrigin();
    }

    /** Whether the window follows its content rather than a size that the window manager gave it. Its bounds come
        from whole pixels of the screen, so at a scale below 1 they miss the content's by up to 1 / scale. */
    bool isAtItsOwnSize()
    {
        constexpr int slack = 2;
        const auto wanted = wantedSize();
        return std::abs (getWidth() - wanted.getWidth()) <= slack
               && std::abs (getHeight() - wanted.getHeight()) <= slack;
    }

    /** Lowers the scale of the whole program until the window fits, and then places it. */
    void fitIntoWorkArea (bool grew)
    {
        if (fitting)
            return;

        const juce::ScopedValueSetter<bool> guard (fitting, true);
        auto& desktop = juce::Desktop::getInstance();
        const auto* display = desktop.getDisplays().getDisplayForRect (getBounds());

        if (display == nullptr)
            return;

        const auto size = wantedSize().withPosition (getPosition());
        const auto area = workAreaOf (*display);
        const auto shrink = std::min ({ 1.0f, float (area.getWidth()) / float (size.getWidth()),
                                        float (area.getHeight()) / float (size.getHeight()) });

        if (shrink >= 1.0f)
        {
            if (const auto inside = placeInside (area, getBounds(), false); inside != getBounds())
                setBounds (inside);

            return;
        }

        // The scale is rounded down, so that the window's pixels do not round up beyond the area's.
        constexpr float steps = 1000.0f;
        const auto scale =
            std::max (smallestScale, std::floor (desktop.getGlobalScaleFactor() * shrink * steps) / steps);
        const auto physicalTopLeft = toPhysical (*display, getPosition());
        MvlUI::limitScale (scale);
        desktop.setGlobalScaleFactor (scale);

        // A window that grew stays where it was as far as it can; a new one is centred, as JUCE does.
        const auto* scaled = desktop.getDisplays().getDisplayForRect (getBounds());
        const auto scaledArea = scaled != nullptr ? workAreaOf (*scaled) : area;
        const auto topLeft = scaled != nullptr ? toLogical (*scaled, physicalTopLeft) : getPosition();
        setBounds (placeInside (scaledArea, size.withPosition (topLeft), !grew));
    }

    juce::Rectangle<int> ownBounds;
    bool placed = false, fitting = false;
};

/** JUCE's standalone application, with the window above. Its settings file and keys are JUCE's. */
class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        window =
            std::make_unique<StandaloneWindow> (getApplicationName(), background, properties.getUserSettings(), false);
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        constexpr int retryMs = 100;

        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // A dialog that is open is asked to close first, and the quit is tried again once it has.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (retryMs,
                                         []
                                         {
                                             if (auto* app = JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<StandaloneWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return std::make_unique<StandaloneApp>().release();
}
