/*
 * Fills the page with a theme selector and three columns of colour, ratio and stroke editors, tied
 * to the main settings, the EQ's and the tone matching's. `ThemeColumn` passes its section on to
 * its rows, so the methods that build a column mostly name just captions and keys. Groups of like
 * colours rely on keys that follow one another, and share one reset button. The level meter's
 * gradient is no such editor, so callbacks carry its colours to the settings and back.
 */
#include "browser/settings/SettingsThemesPage.h"

#include "browser/settings/widgets/ChoiceEditors.h"
#include "browser/settings/widgets/ColorEditors.h"
#include "browser/settings/widgets/NumberEditors.h"
#include "gui/colours/ColorGradientEditor.h"
#include "skin/SkinResources.h"

#include <numeric>

using namespace unst;

namespace
{
using Eq = equi::Settings;
using Match = eqmatchui::Settings;

// Names for the flag that the colour editors take, so that calls do not show a bare `true` or
// `false`.
constexpr bool withAlpha = true, withoutAlpha = false;

/** Stop i shows the key `levelmeter0Colour - i`. */
constexpr float meterStopPositions[] { 0.0f, 0.16f, 0.43f, 0.68f, 0.89f, 1.0f };
// Six stops use the keys from `levelmeter5Colour` up to `levelmeter0Colour`. A further stop would
// need a key below these, and a new first key wherever `keysFrom` is called for the meter.
constexpr int numMeterStops = std::ssize (meterStopPositions);

// Gives `count` keys in a row: from 40, a count of 3 makes 40, 41 and 42. It fits only groups
// whose keys are declared without gaps.
std::vector<int> keysFrom (int first, int count)
{
    std::vector<int> keys (size_t (count), 0);
    std::iota (keys.begin(), keys.end(), first);
    return keys;
}

void layoutPresetWidget (agui::PresetWidget& widget, agui::PopUpMenu& menu, agui::ComboBox& box,
                         agui::ITagButton& menuButton, agui::ITagButton& previous, agui::ITagButton& next)
{
    constexpr int height = 18, buttonWidth = 20, gap = 2;

    // In a widget 240 wide the box takes 0 to 218 and the menu button 220 to 240.
    box.setBounds (0, 0, widget.getWidth() - buttonWidth - gap, height);
    box.getDropDown().gap = gap;

    auto& list = box.getMenuModel();
    list.textColour = SkinResources::lightTextColour();
    // Derived from the list's own background, so the highlight stays a little lighter than
    // whatever that is.
    list.highlightFillColour = list.backgroundColour.brighter (0.1f);

    menu.removeItems (agui::PresetWidget::saveAsDefaultItem, false);
    menu.removeItems (agui::PresetWidget::overrideItem, false);

    const auto buttonLook = miniwl::makeRef<agui::MouseStateITag> (juce::Colour (0xff25272a));
    buttonLook->setCornerRadii (2);
    menuButton.setBackground (buttonLook);
    menuButton.setBounds (widget.getWidth() - buttonWidth, 0, buttonWidth, height);

    // This only detaches the two buttons and does not delete them, so the widget may still refer
    // to them.
    widget.removeChildComponent (&previous);
    widget.removeChildComponent (&next);
}
} // namespace

/** A column whose rows all edit one section. */
class SettingsThemesPage::ThemeColumn : public Column
{
public:
    // Columns start at x = 8, 316 and 624, each 300 wide with 8 between them. `top` leaves room
    // for the theme selector, which ends at y = 28.
    ThemeColumn (SettingsThemesPage& pageToFill, int x, SettingsBase& sectionToEdit)
        : Column (pageToFill, { x, top }, width, captionColumnWidth), owner (pageToFill), section (sectionToEdit)
    {}

    void addRatio (const char* caption, int key) { addRow<RatioEditor> (caption, section, key); }
    void addColour (const char* caption, int key) { addRow<ColorEditor> (caption, withAlpha, section, key); }

    void addColours (const char* caption, const std::vector<int>& keys)
    {
        // The last argument is the gap between the swatches, where the rows of EQ bands pass
        // `bandGap`.
        addRow<MultiColorEditor> (caption, withAlpha, section, keys, 1);
    }

    void addStroke (const char* caption, int colourKey, int widthKey)
    {
        addRow<StrokeStyleEditor> (caption, withAlpha, section, colourKey, widthKey);
    }

    /** One reset button for a group of keys, at the end of the group's heading. */
    void addGroupReset (juce::Rectangle<int> heading, SettingsBase& groupSection, const std::vector<int>& keys)
    {
        // A bare `WidgetBase` with no caption is used for its reset button alone. It lies over the
        // last 20 pixels of the heading, whose label keeps its full width. The section is passed
        // in because a group may belong to another one than the column does.
        owner.place<WidgetBase> (heading.removeFromRight (rowHeight), "", 0, groupSection, keys, ResetMode::button);
    }

private:
    static constexpr int top = 48, width = 300, captionColumnWidth = 200;

    // `Column` keeps its page private, so `addGroupReset` needs a reference of its own.
    SettingsThemesPage& owner;
    SettingsBase& section;
};

SettingsThemesPage::SettingsThemesPage (MvlSettings& settings) : themes (settings)
{
    addThemeSelector();
    addCabinetColumn (settings);
    addEqColumn (settings.eqSettings());
    addMatchAndMeterColumn (settings);
}

void SettingsThemesPage::addThemeSelector()
{
    auto& label = place<agui::FreeTypeLabel> ({ 8, 8, 120, rowHeight });
    label.setText ("current theme");
    label.setTextColour (juce::Colours::white);
    label.setJustification (agui::TextJustification::right);

    // Both callbacks hand the result of the load or save back to the selector, and hold `this`,
    // which owns the selector.
    themeSelector.initialise ({ .layout = layoutPresetWidget,
                                .loadPreset = [this] (const juce::File& file) { return themes.loadTheme (file); },
                                .savePreset = [this] (const juce::File& file) { return themes.saveTheme (file); },
                                .popUpAbove = false });

    themeSelector.setBounds (label.getRight() + 8, label.getY(), 240, rowHeight);
    addAndMakeVisible (themeSelector);
}

void SettingsThemesPage::addCabinetColumn (MvlSettings& settings)
{
    constexpr int numSlots = 8, swatchWidth = 31, swatchGap = 5;
    const auto slotColours = keysFrom (MvlSettings::cab0IrStrokeColour, numSlots);

    ThemeColumn column (*this, 8, settings);
    column.addHeading ("IR List");
    // The inner call runs first: it takes the row for the subheading and returns the area on which
    // the reset button is then laid. The swatches get the row below.
    column.addGroupReset (column.addSubHeading ("Item Colors"), settings, slotColours);
    auto swatches = column.takeRow();

    // Each swatch uses up 36 pixels, 5 of them a gap on its left, so the eight take 288 of the
    // column's 300. They have no reset of their own, since the subheading's button covers all
    // eight keys.
    for (const auto key : slotColours)
        place<ColorEditor> (swatches.removeFromLeft (swatchGap + swatchWidth).withTrimmedLeft (swatchGap), "", 0,
                            withAlpha, settings, key, ResetMode::noColumn);

    column.addGap();
    column.addRow<ValueEditor> ("IR spectrum curve width", settings, MvlSettings::irStrokeWidth);
    column.addRatio ("IR spectrum fill opacity", MvlSettings::irFillAlpha);

    column.addHeading ("Dimension Mixer");
    column.addColour ("border color", MvlSettings::mixerPanelShapeStrokeColour);
    column.addColour ("dash line color", MvlSettings::mixerPanelDashedlineStrokeColour);
}

void SettingsThemesPage::addEqColumn (Eq& eq)
{
    constexpr int numBands = 24, bandsPerRow = 8, bandRowIndent = 10, bandGap = 3;

    ThemeColumn column (*this, 316, eq);
    column.addHeading ("EQ");
    column.addColours ("background colors",
                       { Eq::backgroundTopColour, Eq::backgroundCentreColour, Eq::backgroundBottomColour });
    column.addRatio ("background center color percent", Eq::backgroundCentrePercentage);
    column.addColours ("axis line colors", { Eq::axisLineCentreColour, Eq::axisLineBoundsColour });
    column.addRow<ComboBoxEditor> ("axis line style", juce::StringArray { "grid", "cross" }, eq, Eq::axisLineType);
    column.addRatio ("axis line hori. center percent", Eq::axisLineHorizontalCentrePercentage);
    column.addRatio ("axis line vert. center percent", Eq::axisLineVerticalCentrePercentage);
    column.addColour ("freq axis label font color", Eq::freqAxisFontColour);
    column.addStroke ("total gain curve", Eq::wholeEqLineColour, Eq::wholeEqLineThickness);
    column.addGroupReset (column.addSubHeading ("Band Colors"), eq, keysFrom (Eq::band0Colour, numBands));

    // Makes three rows, for bands 0 to 7, 8 to 15 and 16 to 23. `numBands` must stay a multiple of
    // `bandsPerRow`, or the last row would reach into keys that are not band colours.
    for (int band = 0; band < numBands; band += bandsPerRow)
        place<MultiColorEditor> (column.takeRow().withTrimmedLeft (bandRowIndent), "", 0, withAlpha, eq,
                                 keysFrom (Eq::band0Colour + band, bandsPerRow), bandGap, ResetMode::noColumn);

    column.addGap();
    column.addStroke ("input spectrum stroke", Eq::inputSpectrumLineColour, Eq::inputSpectrumLineThickness);
    column.addColours ("input spectrum fill", { Eq::inputSpectrumFillColour, Eq::inputSpectrumBottomFillColour });
    column.addRatio ("input spectrum top color percent", Eq::inputSpectrumTopColourPercentage);
    column.addStroke ("output spectrum stroke", Eq::outputSpectrumLineColour, Eq::outputSpectrumLineThickness);
    column.addColours ("output spectrum fill", { Eq::outputSpectrumFillColour, Eq::outputSpectrumBottomFillColour });
    column.addRatio ("output spectrum top color percent", Eq::outputSpectrumTopColourPercentage);
}

void SettingsThemesPage::addMatchAndMeterColumn (MvlSettings& settings)
{
    constexpr int gradientIndent = 5, gradientHeight = 32;
    auto& match = settings.eqMatchSettings();

    ThemeColumn column (*this, 624, match);
    column.addHeading ("Tone Matching");
    column.addColours ("background colors",
                       { Match::backgroundTopColour, Match::backgroundCentreColour, Match::backgroundBottomColour });
    column.addRatio ("background center color percent", Match::backgroundCentrePercentage);
    column.addStroke ("matched curve stroke", Match::matchedResultLineColour, Match::matchedResultLineThickness);
    column.addStroke ("spectrum stroke", Match::outputSpectrumLineColour, Match::outputSpectrumLineThickness);
    column.addColours ("spectrum fill", { Match::outputSpectrumFillColour, Match::outputSpectrumBottomFillColour });
    // Goes past `addColour`, which would offer an alpha value as well.
    column.addRow<ColorEditor> ("HP/LP line color", withoutAlpha, match, Match::freqCutColour);
    column.addColour ("reference color", Match::targetColour);
    column.addColour ("input color", Match::sourceColour);

    // The column edits the tone matching section, but these keys belong to the main settings, so
    // those are passed here.
    column.addGroupReset (column.addHeading ("Levelmeter Color"), settings,
                          keysFrom (MvlSettings::levelmeter5Colour, numMeterStops));
    // The gradient is 32 high while a row moves the column on by 24, so it has to remain the last
    // item, or the next would overlap it by 8.
    addMeterGradient (column.takeRow().translated (gradientIndent, 0).withHeight (gradientHeight), settings);
}

void SettingsThemesPage::addMeterGradient (juce::Rectangle<int> area, MvlSettings& settings)
{
    auto& gradient = place<agui::ColorGradientEditor> (area);

    // The stops start without a colour of their own; `showColours` fills them in from the
    // settings.
    for (const auto position : meterStopPositions)
        gradient.addStop ({}, position);

    // `place` set the bounds before there were any stops, so the layout is run again now that they
    // exist.
    gradient.resized();
    // Keys run against the stops: stop 2, at 0.43, writes `levelmeter0Colour - 2`. Capturing by
    // reference works after this method returns because `gradient` and `settings` are themselves
    // references to longer-lived objects; a plain local variable would not survive.
    gradient.onStopChanged = [&] (int stop)
    { settings.changeColour (MvlSettings::levelmeter0Colour - stop, gradient.getStopColour (stop).getARGB(), true); };

    const auto showColours = [&]
    {
        for (int stop = 0; stop < numMeterStops; ++stop)
            gradient.setStopColour (stop, juce::Colour (settings.getColour (MvlSettings::levelmeter0Colour - stop)),
                                    false);
    };

    // Carries changes the other way, such as a loaded theme or a reset, from any of the six keys
    // to the gradient. The whole set is shown again each time, whichever key has changed.
    meterColours.follow (settings, keysFrom (MvlSettings::levelmeter5Colour, numMeterStops), showColours);
}
