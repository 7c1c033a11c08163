/*
 * Stacks the EQ editor above the tone matching's spectrum, capture windows and knobs, and frames
 * each half with a `Section` whose tab shows or hides a mask over the content. `Layout` derives
 * every rectangle from the width alone, and both `resized` and the background painting use it, so
 * children and fills line up. The glyph atlases live from the creation of the OpenGL context to
 * its closing. The render trigger polls `needsRender`, which counts ticks in a flag shared with
 * the processor and stops the drawing once no audio has arrived for long enough.
 */
#include "editor/eqs/EQsPanel.h"

#include "editor/controls/ParamToggle.h"
#include "editor/root/MvlMainPanel.h"
#include "eqeditor/eq/MainPanel.h"
#include "eqeditor/match/ButtonKnobPanel.h"
#include "eqeditor/match/CaptureWindow.h"
#include "eqeditor/match/MainSpecPanel.h"
#include "gui/components/ITagComponent.h"
#include "gui/components/Mask.h"
#include "gui/text/Fonts.h"
#include "processor/MvlProcessor.h"
#include "skin/SkinResources.h"

using eqmatchui::Side;

namespace
{
// The child panels receive these names and `onGLContextCreated` registers the atlases under them,
// so both sides must use the same constants.
constexpr auto pixFontName = "default_pix_font", normFontName = "default_norm_font";
constexpr int fontSize = 14, plotBottomMargin = 80;

/** Ticks of the render trigger. */
constexpr int ticksUntilIdle = 300;

/** Where everything lies in a panel of some width. The heights are fixed. */
struct Layout
{
    static constexpr int margin = 10, tabStripHeight = 16, dividerWidth = 1, knobsWidth = 223;

    explicit Layout (int width)
        : eqSection (0, 0, width, 308),
          matchSection (0, 314, width, 445),
          eq (contentOf (eqSection)),
          match (contentOf (matchSection)),
          spectrum (match.withHeight (263))
    {
        // `withTop` keeps the bottom edge, so the row is what the spectrum and one divider leave:
        // 749 - 594 = 155 pixels high.
        auto row = match.withTop (spectrum.getBottom() + dividerWidth);
        // At a width of 1000 the row is 980 wide, and each capture window gets (980 - 223 - 2) / 2
        // = 377. The division drops the odd pixel, which stays free at the right of the knobs.
        const int captureWidth = (row.getWidth() - knobsWidth - 2 * dividerWidth) / 2;

        reference = row.withWidth (captureWidth);
        input = reference.withX (reference.getRight() + dividerWidth);
        knobs = row.withX (input.getRight() + dividerWidth).withWidth (knobsWidth);
    }

    static juce::Rectangle<int> contentOf (juce::Rectangle<int> section)
    {
        // The strips come off the height, so the EQ's 308 pixels leave 308 - 16 - 10 = 282 for
        // content.
        return section.reduced (margin, 0).withTrimmedTop (tabStripHeight).withTrimmedBottom (margin);
    }

    // The order matters: members are initialised as declared, and `eq`, `match` and `spectrum` are
    // computed from those before them.
    juce::Rectangle<int> eqSection, matchSection, eq, match, spectrum, reference, input, knobs;
};

/** The frame of one half of the panel: the strips above and below it, its tab, and the mask while it is off. */
struct Section
{
    Section (MvlProcessor& processor, const juce::String& caption, int tabWidth, int hostIndex, ParamToggle::Lit lit)
        : tab (processor, hostIndex, makePowerIcon(), makeTabBackground (tabWidth), lit)
    {
        tab.setSize (tabWidth, tabHeight);
        tab.setButtonText (caption);
        tab.getTextImage().setFontSize (fontSize);
        // The text starts to the right of the icon and ends 10 pixels before the tab's edge: a tab
        // 159 wide gives it 113.
        tab.setTextArea ({ 36, 0, tabWidth - 46, 25 });
        tab.setTextColourByValue (SkinResources::instance().makeEqPanelColours());
        tab.onParamChanged = [this] { mask.setVisible (!tab.getToggleState()); };
        // The tab was built before it had this callback, so the mask gets its first state from a
        // call by hand.
        tab.onParamChanged();
    }

    static agui::ITagPtr makePowerIcon()
    {
        const auto icon = SkinResources::instance().makeEqPowerIcon();
        icon->setBounds (juce::Rectangle (10, 6, 16, 16));
        return icon;
    }

    /** Only the part of the tab that hangs down from the strip needs one. */
    static agui::ITagPtr makeTabBackground (int width)
    {
        const auto background = SkinResources::instance().makeEqPanelBackground();
        background->setBounds (juce::Rectangle (width, tabHeight).withTop (10));
        return background;
    }

    void place (juce::Rectangle<int> section)
    {
        const auto content = Layout::contentOf (section);

        // The top strip spans the whole section, while the bottom one is only as wide as the
        // content.
        topStrip.setBounds (section.withBottom (content.getY()));
        bottomStrip.setBounds (content.withY (content.getBottom()).withHeight (Layout::margin));
        mask.setBounds (content);
        // The section's x is left out of the centring, so this relies on sections that start at
        // the panel's left edge, as those of `Layout` do. The tab is taller than the strip and
        // overlaps the content by 27 - 16 = 11 pixels.
        tab.setTopLeftPosition ((section.getWidth() - tab.getWidth()) / 2, section.getY());
    }

    static constexpr int tabHeight = 27;

    agui::ITagContainer topStrip { SkinResources::instance().makePanelBackground() };
    agui::ITagContainer bottomStrip { SkinResources::instance().makePanelBackground() };
    // Declared before the tab, whose callback uses it, so that it is destroyed after the tab.
    agui::Mask mask;
    ParamToggle tab;
};
} // namespace

struct EQsPanel::Guts
{
    explicit Guts (MvlProcessor& owner) : processor (owner) {}

    MvlProcessor& processor;
    // These references must stay above the panels, whose initialisers read them.
    eqmatchui::VMGuts& matchModel = processor.getEqMatchViewModel();
    eqmatchui::PresetFolders& matchPresets = processor.getEqMatchPresets();

    equi::EqPanel eqEditor {
        processor.getEqViewModel(),
        processor.getEqEditController(),
        { .bottomMargin = plotBottomMargin, .pixFontName = pixFontName, .normFontName = normFontName }
    };
    eqmatchui::MainSpecPanel spectrum { matchModel, matchPresets, plotBottomMargin, pixFontName };
    eqmatchui::CaptureWindow reference { Side::target, matchModel, matchPresets };
    eqmatchui::CaptureWindow input { Side::source, matchModel, matchPresets };
    eqmatchui::ButtonKnobPanel knobs { matchModel, matchPresets };

    // Bypass on means unlit, and an unlit tab shows the mask. The matching's parameter has the
    // opposite sense, hence the other `Lit`.
    Section eq { processor, "EQ", 67, eqGlobalParamIndex (dsp1d::ZEQKernel::bypassId), ParamToggle::Lit::whenOff };
    Section match { processor, "Tone Matching", 159, eqMatchParamIndex (eqmatchui::MatcherParam::enabled),
                    ParamToggle::Lit::whenOn };
    agui::Mask captureMask {};
};

EQsPanel::EQsPanel (MvlProcessor& edited) : processor (edited), guts (std::make_unique<Guts> (edited))
{
    backgroundColour = juce::Colour (SkinResources::windowColour);
    getRenderTrigger().setNeedsRenderCallback ([this] { return needsRender(); });

    for (auto* window : { &guts->reference, &guts->input })
    {
        window->onCaptureStarted = [this, window] { onCaptureStarted (*window); };
        window->onCaptureFinished = [this] { onCaptureEnded(); };
    }

    // The order of adding is the stacking order: strips and panels first, then the masks, with the
    // tabs above the strips they overlap.
    for (auto* child : std::initializer_list<Component*> {
             &guts->eq.topStrip, &guts->eq.bottomStrip, &guts->match.topStrip, &guts->match.bottomStrip,
             &guts->eqEditor, &guts->spectrum, &guts->reference, &guts->input, &guts->knobs })
        addAndMakeVisible (child);

    for (auto* section : { &guts->eq, &guts->match })
    {
        // Not made visible here, since the section's constructor has already decided that from the
        // parameter.
        addChildComponent (section->mask);
        addAndMakeVisible (section->tab);
    }

    // Added last so that it covers the tabs and section masks too; it stays hidden until a capture
    // starts.
    addChildComponent (guts->captureMask);
}

EQsPanel::~EQsPanel()
{
    // Must happen here, while `guts` and this class's overrides still exist. Both are gone by the
    // time the base class's destructor runs.
    detachContext();
}

void EQsPanel::resized()
{
    const Layout layout (getWidth());

    guts->eqEditor.setBounds (layout.eq);
    guts->spectrum.setBounds (layout.spectrum);
    guts->reference.setBounds (layout.reference);
    guts->input.setBounds (layout.input);
    guts->knobs.setBounds (layout.knobs);
    guts->eq.place (layout.eqSection);
    guts->match.place (layout.matchSection);
    guts->captureMask.setBounds (getLocalBounds());
}

void EQsPanel::paintBelowSlaves (SimpleCanvas& canvas, int width, int, double)
{
    const Layout layout (width);

    canvas.setColour (juce::Colour (SkinResources::panelColour));
    canvas.fillRects ({ layout.eqSection.toFloat(), layout.matchSection.toFloat() });

    // The panels cover all of this but the dividers between them.
    canvas.setColour (juce::Colour (0xff495056).withAlpha (0.5f));
    canvas.fillRect (layout.match.toFloat());
}

void EQsPanel::onGLContextCreated (SimpleCanvas& canvas)
{
    // Registers one atlas under two names, so a lookup by either finds the same id.
    const auto createAtlas =
        [&] (agui::ResourceView font, int size, int sizeClass, int supersample, const char* name, const char* alias)
    {
        const int id = canvas.createGlyphAtlas (font.data(), font.size(), true, float (size), sizeClass, supersample);
        setId (name, id);
        setId (alias, id);
        return id;
    };

    // Supersampled glyphs are so large that the smallest texture would hold only nine of them.
    constexpr int smallTexture = 0, largeTexture = 3;

    mediumFontAtlas = createAtlas (agui::Fonts::getMediumFont(), fontSize, largeTexture, 4, normFontName, "default");
    axisFontAtlas =
        createAtlas (agui::Fonts::getAxisFont(), agui::Fonts::getAxisFontSize(), smallTexture, 1, pixFontName, "small");
}

void EQsPanel::onGLContextClosing (SimpleCanvas& canvas)
{
    // The ids are not reset, as the next context overwrites them with those of its new atlases.
    canvas.deleteGlyphAtlas (mediumFontAtlas);
    canvas.deleteGlyphAtlas (axisFontAtlas);
}

// Every call counts as a tick, so a second caller would shorten the wait. At a count of 299 it
// still returns true and stores 300; the next call returns false.
bool EQsPanel::needsRender()
{
    auto& flag = processor.getProcessedFlag();
    int ticks = flag.idleTicks;
    const bool isIdle = ticks >= ticksUntilIdle;

    // If a block zeroes the count meanwhile, that stands.
    if (!isIdle)
        flag.idleTicks.compare_exchange_strong (ticks, ticks + 1);

    // Judged by the count read at the start, so a block that arrives during this call takes effect
    // at the next tick.
    flag.audioIdle = isIdle;
    return !isIdle;
}

void EQsPanel::onCaptureStarted (const juce::Component& window)
{
    // Without a main panel among the parents, only this panel's own mask is shown.
    if (auto* mainPanel = findParentComponentOfClass<MvlMainPanel>())
        mainPanel->showMaskAround (window);

    // The main panel's mask cannot paint over an OpenGL window.
    guts->captureMask.showAround (window);
}

void EQsPanel::onCaptureEnded()
{
    if (auto* mainPanel = findParentComponentOfClass<MvlMainPanel>())
        mainPanel->hideMask();

    guts->captureMask.setVisible (false);
}
