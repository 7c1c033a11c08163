#pragma once

#include "canvas/components/OpenGLBaseComponent.h"
#include "eqmodel/match/PresetFolders.h"

namespace eqmatchui
{
/** Captures, shows and clears one side's spectrum. The target's window also loads and saves references, takes a dropped
    file, and can listen to the side chain.

    Destroying it cancels a running capture.
*/
class CaptureWindow final : public agui::OpenGLBaseComponentSlave, public juce::FileDragAndDropTarget
{
public:
    CaptureWindow (Side, VMGuts&, PresetFolders&);
    ~CaptureWindow() override;

    /** Called just before this window starts a capture, and when the matcher is idle again, for whatever reason. */
    std::function<void()> onCaptureStarted, onCaptureFinished;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int, int) override;

    void resized() override;
    void paintOnCanvas (SimpleCanvas&, int width, int height, double scale) override;
    void paintAboveSlaves (SimpleCanvas&, int width, int height, double scale) override;

private:
    struct CapWindowGuts;

    const std::unique_ptr<CapWindowGuts> guts;
};
} // namespace eqmatchui
