#pragma once

#include "app/viewmodels/MvlTreeViewModel.h"
#include "browser/tree/ResourcesTreeViewBase.h"
#include "gui/layers/TextITag.h"

/** The browser's folder tree: "Favorites", and then the user's IR folders. Folders dropped on it join those.

    The rows belong to the model, so they come back as they were when the editor is opened again. The model's scanner
    thread runs while the view exists.
*/
class ResourcesTreeView : public ResourcesTreeViewBase
{
public:
    explicit ResourcesTreeView (MvlTreeViewModel& treeModel);
    ~ResourcesTreeView() override;

    /** Starts again from closed rows. */
    void rebuildRoots();

    /** Rescans every open row, and every root: one that was missing may have appeared. */
    void refresh() override;

    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    void fileDragEnter (const juce::StringArray&, int, int) override { setDragHover (true); }
    void fileDragMove (const juce::StringArray&, int, int) override {}
    void fileDragExit (const juce::StringArray&) override { setDragHover (false); }
    void filesDropped (const juce::StringArray& paths, int, int) override;
    void paintOverChildren (juce::Graphics& g) override;

private:
    void pathAdded (const juce::String&) override { rebuildRoots(); }
    void pathRemoved (const juce::String&) override { rebuildRoots(); }
    void pathsReloaded() override { rebuildRoots(); }

    bool showsCurrentRoots() const;
    void setDragHover (bool isHovering);

    MvlTreeViewModel& model;
    bool dragHover = false;
    agui::TextITag addPathTag { "Add Path", juce::Colours::white };
};
