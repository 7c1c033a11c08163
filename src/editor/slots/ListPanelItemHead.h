#pragma once

#include "editor/slots/IrFiles.h"
#include "editor/slots/SlotBar.h"

/** The left end of a slot's row: its bar and number above the IR's frequency response.

    An IR gets here by a drop, by a double click, through the menu, or by stepping through the folder at the left and
    right edges; a step reads the folder on a thread of its own, so that a folder that has stopped answering does not
    hold up the editor. A warning appears while the IR's file is gone or changed. Message thread only.
*/
class ListPanelItemHead final : public SlotBar, private MvlTreeViewModel::Listener
{
public:
    ListPanelItemHead (int slotIndex, MvlProcessor& processor);

    /** Only a single file is taken. */
    bool isInterestedInFileDrag (const juce::StringArray& paths) override;

    void mouseEnter (const juce::MouseEvent&) override { refreshHover(); }
    void mouseExit (const juce::MouseEvent&) override { refreshHover(); }
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    using Direction = IrFolderStepper::Direction;

    static constexpr int fileCheckIntervalMs = 2000;

    void addLabel (agui::FreeTypeLabel& label, const juce::String& text, int fontSize, juce::Colour colour);
    void addButton (agui::ITagButton& button, const juce::String& title, int width, int height,
                    std::function<void()> action);

    void refresh() override;
    void hoverChanged() override { refreshHover(); }
    void refreshHover();
    void checkSourceFile();
    void fileRenamed (const juce::File& oldFile, const juce::File& newFile) override;

    /** The way in which a click at this point steps, if it does. */
    std::optional<Direction> stepZoneAt (juce::Point<int> point) const;
    void step (Direction direction);

    void showMissingFileDialog();
    void dealWithMissingFile (int dialogResult);

    void paintResponse (juce::Graphics& g, juce::Rectangle<int> area) const;

    agui::FreeTypeLabel numberLabel, dropHintLabel, clickHintLabel, autoGainBadge;
    agui::ITagButton missingButton, prevButton, nextButton;
    SourceFileCheck sourceCheck { [this] { checkSourceFile(); } };
    agui::TimerFun fileCheckTimer { fileCheckIntervalMs, [this] (agui::TimerFun&) { checkSourceFile(); } };
    agui::ParamFollower shapingFollower;
    const std::shared_ptr<int> alive = std::make_shared<int>();

    // Last, so that no step is handed on once the rest is going.
    DetachableReads steps;
};
