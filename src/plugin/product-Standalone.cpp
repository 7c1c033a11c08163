// The program that runs the plug-in on its own: JUCE's application and window, with one difference.
//
// The editor has one size, and JUCE's window does not let its own border resize it. But the window manager resizes
// any window whose size hints do not forbid it, and the editor's panels then no longer fit. JUCE writes the hints of a
// window that may not be resized with its least and greatest size equal, and at once writes them again with only a
// position and a size, at every move and resize and whenever it makes its drawing image anew. So the program passes
// JUCE's writes of the hints through a function that gives the window that holds its size its limits each time.

#include <juce_core/system/juce_TargetPlatform.h>

// The size hints are a property of the X window, written on JUCE's connection to the display.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>
#include <utility>

namespace
{
/** Keeps the size of one window of the program in the hints that JUCE writes for it. Message thread only. */
class HeldSize
{
public:
    /** Writes the window's hints again, with the limits. Does nothing without a display or while it may be resized. */
    static void hold (juce::ResizableWindow& window)
    {
        auto& symbols = *juce::X11Symbols::getInstance();
        auto* peer = window.getPeer();

        if (peer == nullptr || window.isResizable() || juce::XWindowSystem::getInstance()->getDisplay() == nullptr)
            return;

        if (juceWrite == nullptr)
            juceWrite = std::exchange (symbols.xSetWMNormalHints, &write);

        held = &window;
        XSizeHints hints {};
        hints.flags = USPosition | USSize;
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        write (juce::XWindowSystem::getInstance()->getDisplay(), nativeWindowOf (*peer), &hints);
    }

    static void release (const juce::ResizableWindow& window)
    {
        if (held == &window)
            held = nullptr;
    }

private:
    static ::Window nativeWindowOf (juce::ComponentPeer& peer)
    {
        return reinterpret_cast<::Window> (peer.getNativeHandle());
    }

    /** The size is the one that JUCE has just asked for, in the display's pixels, as it writes it. JUCE holds the
        display's lock. */
    static void write (::Display* display, ::Window window, XSizeHints* hints)
    {
        auto* peer = held != nullptr ? held->getPeer() : nullptr;

        if (peer == nullptr || held->isResizable() || nativeWindowOf (*peer) != window)
            return juceWrite (display, window, hints);

        const auto bounds = juce::Desktop::getInstance().getDisplays().logicalToPhysical (peer->getBounds());
        auto limited = *hints;
        limited.flags |= USPosition | USSize | PMinSize | PMaxSize;
        limited.x = bounds.getX();
        limited.y = bounds.getY();
        limited.width = limited.min_width = limited.max_width = bounds.getWidth();
        limited.height = limited.min_height = limited.max_height = bounds.getHeight();
        juceWrite (display, window, &limited);
    }

    static inline juce::X11Symbols::XSetWMNormalHints juceWrite = nullptr;
    static inline juce::Component::SafePointer<juce::ResizableWindow> held;
};

/** JUCE's window, which keeps the window manager from changing its size while it may not be resized. */
class StandaloneWindow final : public juce::StandaloneFilterWindow
{
public:
    // JUCE's constructor places the window before it knows that it may not be resized.
    template <typename... Arguments>
    explicit StandaloneWindow (Arguments&&... arguments)
        : StandaloneFilterWindow (std::forward<Arguments> (arguments)...)
    {
        HeldSize::hold (*this);
    }

    ~StandaloneWindow() override { HeldSize::release (*this); }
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
