/*
 * Runs one folder scan at a time on its own thread: `scan` stores the folders and launches it,
 * `run` fills `result`, and `threadComplete` passes that on unless the user cancelled.
 */
#include "app/stores/MvlResTreeCacheScanWindow.h"

#include <utility>

namespace
{
constexpr int cancelTimeOutMs = 10000;
} // namespace

MvlResTreeCacheScanWindowStyle::MvlResTreeCacheScanWindowStyle()
{
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff212123));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1f2227));
}

MvlResTreeCacheScanWindow::MvlResTreeCacheScanWindow (Receiver resultReceiver)
    : ThreadWithProgressWindow ("Scanning IR files...", false, true, cancelTimeOutMs, "Cancel"),
      receiver (std::move (resultReceiver))
{
    getAlertWindow()->setLookAndFeel (&style);
}

MvlResTreeCacheScanWindow::~MvlResTreeCacheScanWindow()
{
    // The scan stops at its next entry. Killing it on a slow disk would leave the host's heap in any state.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    // `style` is destroyed before the base class and its alert window, which must let go of it
    // first.
    getAlertWindow()->setLookAndFeel (nullptr);
}

void MvlResTreeCacheScanWindow::scan (const juce::StringArray& foldersToScan)
{
    // A second call sees true and leaves `folders` alone, which the running thread may be reading.
    if (std::exchange (isScanning, true))
        return;

    folders = foldersToScan;
    launchThread (Priority::normal);
}

void MvlResTreeCacheScanWindow::run()
{
    result = unst::scanFileTrees (folders, { [this] (const juce::String& path) { setStatusMessage (path); },
                                             [this] { return threadShouldExit(); } });
}

void MvlResTreeCacheScanWindow::threadComplete (bool userPressedCancel)
{
    // The state is reset before the receiver runs, so that it may call `scan` again.
    auto trees = std::exchange (result, {});
    isScanning = false;

    if (!userPressedCancel)
        receiver (std::move (trees));
}
