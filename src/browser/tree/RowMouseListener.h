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

    juce::TreeView& view;
    bool selectsOnRelease = false, dragHasBegun = false;
};
