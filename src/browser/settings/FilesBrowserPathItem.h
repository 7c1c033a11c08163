#pragma once

#include "gui/buttons/ITagButton.h"
#include "gui/components/ITagComponent.h"
#include "gui/layers/TextITag.h"

/** One row in the list of IR folders: a warning if the folder is missing, a remove button, and the path. */
class FilesBrowserPathItem : public juce::Component
{
public:
    explicit FilesBrowserPathItem (const juce::String& path);

    void resized() override;

    /** The owner gives these their actions. */
    agui::ITagButton warningButton, removeButton;

private:
    agui::ITagComponent<agui::TextITag> text;
};
