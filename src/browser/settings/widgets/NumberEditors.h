#pragma once

#include "browser/settings/widgets/Fields.h"
#include "browser/settings/widgets/WidgetBase.h"
#include "gui/labels/DragEditNumericalLabel.h"

// The settings rows in which a number is typed or dragged.
namespace unst
{
/** A typed number for a float key, of any size. */
class ValueEditor : public WidgetBase
{
public:
    ValueEditor (const juce::String& caption, int captionWidth, SettingsBase& section, int key, ResetMode resetMode);

    agui::FreeTypeLabel& getLabel() noexcept { return field; }

private:
    NumberField field;
};

/** A percentage for a float key from 0 to 1. It is dragged, or typed after a double click. */
class RatioEditor : public WidgetBase
{
public:
    RatioEditor (const juce::String& caption, int captionWidth, SettingsBase& section, int key, ResetMode resetMode);

    void resized() override;

private:
    agui::DragEditNumericalLabel field;
};
} // namespace unst
