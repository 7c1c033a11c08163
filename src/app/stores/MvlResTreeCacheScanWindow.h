#pragma once

#include "app/stores/FileTree.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the scan window. */
class MvlResTreeCacheScanWindowStyle : public juce::LookAndFeel_V4
{
public:
    MvlResTreeCacheScanWindowStyle();

    int getAlertWindowButtonHeight() override { return 40; }
    juce::Font getAlertWindowTitleFont() override { return { 20.0f }; }
    juce::Font getAlertWindowMessageFont() override { return getAlertWindowFont(); }
    juce::Font getAlertWindowFont() override { return { 14.0f }; }
};

/** A modal window that scans folders on its own thread. Message thread; constructing it needs a display. */
class MvlResTreeCacheScanWindow : private juce::ThreadWithProgressWindow
{
public:
    /** Gets the result of each scan that was not cancelled, on the message thread. */
    using Receiver = std::function<void (unst::FileTreeNode::Table)>;

    explicit MvlResTreeCacheScanWindow (Receiver resultReceiver);

    /** Cancels a scan in progress and waits for it. */
    ~MvlResTreeCacheScanWindow() override;

    /** Returns at once. Does nothing while another scan is in progress. */
    void scan (const juce::StringArray& foldersToScan);

private:
    void run() override;
    void threadComplete (bool userPressedCancel) override;

    MvlResTreeCacheScanWindowStyle style;
    const Receiver receiver;
    bool isScanning = false;
    juce::StringArray folders;
    unst::FileTreeNode::Table result;
};
