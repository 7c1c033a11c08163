#pragma once

#include "app/stores/KeywordsFileFilter.h"
#include "core/messaging/MListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** What the IR browser keeps while the editor is closed, so that it comes back with the same folders open and at the
    same place. Message thread. */
class MvlTreeViewModel : public miniwl::MListenerManger
{
public:
    class Listener : public virtual miniwl::MListener
    {
    public:
        virtual void fileRenamed (const juce::File& /*oldFile*/, const juce::File& /*newFile*/) {}
    };

    KeywordsFileFilter& getFileFilter() noexcept { return fileFilter; }

    /** The browser starts and stops it. */
    juce::TimeSliceThread& getScannerThread() noexcept { return scannerThread; }

    juce::TreeViewItem* getRootItem() const noexcept { return rootItem.get(); }

    /** Deletes the previous one. */
    void setRootItem (std::unique_ptr<juce::TreeViewItem> item) noexcept { rootItem = std::move (item); }

    juce::Point<int> getViewPosition() const noexcept { return viewPosition; }
    void setViewPosition (juce::Point<int> position) noexcept { viewPosition = position; }

    /** What `renameFile` would make of the file; empty if the name is empty or holds a "/". */
    static juce::File renamedFile (const juce::File& file, const juce::String& newName);

    /** Renames a file within its folder, keeping its extension. False, and nobody is told, if the name is empty, holds
        a "/" or is taken, or if the file can't be moved. */
    bool renameFile (juce::File file, const juce::String& newName);

private:
    // The rows list their folders through the filter and the thread.
    KeywordsFileFilter fileFilter;
    juce::TimeSliceThread scannerThread { "File Scanner Thread" };
    std::unique_ptr<juce::TreeViewItem> rootItem;

    juce::Point<int> viewPosition;
};
