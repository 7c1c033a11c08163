#pragma once

#include "core/messaging/MessageAsync.h"
#include "framework/plugin/APlugin.h"

class MvlProcessor;
class SettingsPanel;

/** The plug-in's editor, of a fixed size. Each new one sets the process's font and scale. Message thread only. */
class MvlUI : public dsp1d::APlugin<double, 1>::UI, private miniwl::MessageAsync
{
public:
    static constexpr int editorWidth = 1493, editorHeight = 810;

    explicit MvlUI (MvlProcessor& processorToEdit);

    /** Ends whatever gesture is under way. A drag that this cuts short counts as released. */
    ~MvlUI() override;

    /** The largest scale that the editors made from now on take, whatever the setting asks for: the program on its
        own lowers it to what its screen holds. 0 lifts the limit. */
    static void limitScale (float largest) noexcept;

    /** The body of the settings dialog, which is kept between showings. */
    SettingsPanel* getSettingsPanel() const noexcept;

    /** Opens the settings dialog on its first page. */
    void showSettings();

    /** These ask for a file to load into a slot, or to save the slot's IR to. Without a start they begin in the folder
        that an IR was last loaded from. A request replaces an unanswered one of its kind. */
    void openLoadIrChooser (int slot, const juce::File& start);
    void openDumpIrChooser (int slot, const juce::File& start);

    void resized() override;
    void parentHierarchyChanged() override;

private:
    struct Guts;

    bool isInProgramWindow() const;

    std::unique_ptr<Guts> guts;
};

/** The editor that a component is in, or null. */
inline MvlUI* findParentMvlUI (const juce::Component* component)
{
    return component->findParentComponentOfClass<MvlUI>();
}
