#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Adds to a tree of `ResourcesTreeViewItem`s what `juce::TreeView` lacks: the margin left of a row's open/close
    button is part of the row, and a row's drag stays inside the window. It listens for as long as it lives. */
class RowMouseListener : private juce::MouseListener
{
public:
    explicit RowMouseListener (juce::TreeView& treeView);
    ~RowMouseListener() override;

private:
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    juce::TreeViewItem* pressedRow (const juce::MouseEvent& event) const;
    void select (juce::TreeViewItem& row, juce::ModifierKeys modifiers);
    void extendSelectionTo (const juce::TreeViewItem& row);
    juce::Component& renewDragSource();

    juce::TreeView& view;
    bool selectsOnRelease = false, dragHasBegun = false;

    // The source of the latest drag: an invisible stand-in for the view, the size of it. A drag that has been dropped
    // lingers in its container until a timer of its own sees the button up, and meanwhile refuses a new drag from the
    // same source; replacing the stand-in lets the next drag start at once.
    std::unique_ptr<juce::Component> dragSource;
};
