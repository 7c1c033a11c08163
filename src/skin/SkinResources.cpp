/*
 * Loads the editor's images, renders its small captions and composes them into layers that react
 * to the mouse or to a switch. The first call of `instance` builds everything: the public layers,
 * then `Parts`, which holds the pieces the factories share. Most factories wrap those pieces in a
 * new outer layer, while the toggle and colour backgrounds are built from scratch at each call.
 * `useEditorFont` has to run before that first call, because the captions and their offsets are
 * made from the font defaults of that moment.
 */
#include "skin/SkinResources.h"

#include "skin/AlertLook.h"

#include "gui/layers/ColorITag.h"
#include "gui/layers/TextITag.h"
#include "gui/resources/Registries.h"
#include "gui/text/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using agui::ITagPtr;
using miniwl::makeRef;
using ImageLayer = SkinResources::ImageLayer;
using MouseLayer = SkinResources::MouseLayer;
using SwitchLayer = SkinResources::SwitchLayer;

constexpr int editorFontSize = 12, editorFontOffset = -1;
constexpr int captionSize = 13, topBarCaptionOffset = -2;
constexpr int cornerRadius = 2;
constexpr juce::uint32 unlitColour = 0xff2f3030;

const juce::Colour pressedInk (0xffb9b9b9), inkOnLitButton (0xff171819);

/** What a mouse-state layer is made of. A state without a layer shows the normal one. */
struct MouseLooks
{
    // Two calls give two outer layers that point to the same inner ones. Border and corners set on
    // one result leave the other alone, but a change to an inner layer shows in both.
    MouseLayer make() const { return makeRef<agui::MouseStateITag> (normal, over, down, disabled); }

    // The order matters: `Parts::button` fills the four by position, and designated initialisers
    // have to follow it as well.
    ITagPtr normal {}, over {}, down {}, disabled {};
};

struct SwitchLooks
{
    SwitchLayer make() const { return makeRef<agui::SwitchStateITag> (on, off); }

    // On comes first. `toggleCaption` and the braces in `Parts` fill the pair by position, so
    // swapping the two would invert every switch.
    ITagPtr on, off;
};

juce::Image loadDoubleDensity (const juce::String& name)
{
    return loadEmbeddedUiImage ("/" + name + "@2x.png");
}

ImageLayer imagePair (const juce::String& name)
{
    return makeRef<agui::ImageITag> (loadEmbeddedUiImage ("/" + name + ".png"), loadDoubleDensity (name),
                                     agui::placement::centredOnPixels);
}

// The null image stands in the single-density place, so the layer has only the double-density one
// to draw from.
ImageLayer denseLayer (const juce::Image& doubleDensity)
{
    return makeRef<agui::ImageITag> (juce::Image(), doubleDensity, agui::placement::centredOnPixels);
}

ImageLayer denseImage (const juce::String& name)
{
    return denseLayer (loadDoubleDensity (name));
}

// The state completes the file name: "hover" loads "/button_bg_hover.png". The face is stretched,
// so one image serves buttons of different sizes.
ImageLayer buttonFace (const juce::String& state)
{
    return makeRef<agui::ImageITag> (loadEmbeddedUiImage ("/button_bg_" + state + ".png"), agui::placement::stretched);
}

// Changes the layer it is given and returns that same one. Pass a layer loaded for this purpose,
// or the tint appears wherever else the layer is shared.
ImageLayer tinted (ImageLayer layer, juce::Colour colour)
{
    layer->setTintEnabled (true);
    layer->setTintColour (colour);
    return layer;
}

// There is no disabled layer, so a disabled control looks like a normal one.
MouseLooks litUnderMouse (const ITagPtr& normal, const ITagPtr& lit)
{
    return { .normal = normal, .over = lit, .down = lit };
}

// Pressed and disabled share one dark layer, and hovering changes nothing.
MouseLooks historyArrow (const juce::String& name)
{
    const auto dark = denseImage (name + "_dark");
    return { .normal = denseImage (name + "_bright"), .down = dark, .disabled = dark };
}

ITagPtr caption (const juce::String& text, juce::Colour colour, int size, int verticalOffset)
{
    auto layer = makeRef<agui::TextITag> (text, colour);
    layer->getTextImage().setFontSize (size);
    layer->getTextImage().setYOffset (verticalOffset);
    return layer;
}

// A lit background needs dark ink, an unlit one grey, so this pairs with `toggleBackground` or
// `colourSwitch` behind it.
SwitchLooks toggleCaption (const juce::String& text, int verticalOffset)
{
    return { caption (text, inkOnLitButton, captionSize, verticalOffset),
             caption (text, SkinResources::greyTextColour(), captionSize, verticalOffset) };
}

MouseLooks pushCaption (const juce::String& text, int size, int verticalOffset)
{
    return { .normal = caption (text, SkinResources::lightTextColour(), size, verticalOffset),
             .down = caption (text, pressedInk, size, verticalOffset) };
}

/** "A/B", with the slash and the letter of the active state in `ink`. */
juce::Image renderAbCaption (bool isA, juce::Colour ink, int scale)
{
    // The size is in logical pixels: scale 2 gives an image of 68 by 32. The transform lets the
    // positions below hold at both scales.
    constexpr int width = 34, height = 16;

    juce::Image image (juce::Image::ARGB, width * scale, height * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (float (scale)));

    FreeTypeTextImage text;
    text.setJustification (agui::TextJustification::centred);
    text.setFontSize (captionSize);
    text.setYOffset (topBarCaptionOffset);

    // The one text object is reused, so text and colour are both set anew before each character.
    const auto draw = [&] (const char* character, int x, int characterWidth, bool isLit)
    {
        text.setText (character);
        text.setColour (isLit ? ink : SkinResources::greyTextColour());
        text.drawInRect (g, { x, 0, characterWidth, height });
    };

    // The cells span 6 to 13, 15 to 19 and 21 to 28, which leaves gaps of 2 and a margin of 6 on
    // both sides of the 34. With `isA` true, A and the slash take the ink and B is grey.
    draw ("A", 6, 7, isA);
    draw ("/", 15, 4, true);
    draw ("B", 21, 7, !isA);
    return image;
}

MouseLooks abCaption (bool isA)
{
    // The ink is fixed in the pixels, so each colour needs its own pair of images, one per
    // density.
    const auto inColour = [isA] (juce::Colour ink)
    {
        return makeRef<agui::ImageITag> (renderAbCaption (isA, ink, 1), renderAbCaption (isA, ink, 2),
                                         agui::placement::centred);
    };

    return { .normal = inColour (SkinResources::lightTextColour()), .down = inColour (pressedInk) };
}

SwitchLayer colourSwitch (juce::uint32 on, juce::uint32 off, agui::CornerRadii radii)
{
    auto layer = makeRef<agui::SwitchStateITag> (juce::Colour (on), juce::Colour (off));
    layer->setCornerRadii (radii);
    return layer;
}

SwitchLayer toggleBackground (juce::uint32 litColour)
{
    // This face is loaded for this call alone. Taking the one in `Parts::button` instead would put
    // the black border on the push buttons too.
    const auto unlit = buttonFace ("normal");
    unlit->setBorderColour (juce::Colours::black);
    unlit->setBorderWidth (1.0f);

    auto layer = SwitchLooks { makeRef<agui::ColorITag> (litColour), unlit }.make();
    layer->setCornerRadii (cornerRadius);
    return layer;
}
} // namespace

/** The shared layers that the factories compose. */
struct SkinResources::Parts
{
    // Normal, over, down and disabled, by position.
    MouseLooks button { buttonFace ("normal"), buttonFace ("hover"), buttonFace ("down"), buttonFace ("disabled") };
    // Hovering and pressing leave the knob as it is; only the disabled state differs, at 30%
    // opacity.
    MouseLooks knob { .normal = imagePair ("knob_bg"), .disabled = loadScaledIcon ("knob_bg", 0.3f) };

    // The file icon dims from 85% to 50% when pressed, while the export icon brightens to full
    // under the mouse and returns to 85% when pressed, having no layer for that state.
    MouseLooks file { .normal = loadScaledIcon ("bar_icon/file", 0.85f),
                      .down = loadScaledIcon ("bar_icon/file", 0.5f) };
    MouseLooks exportIcon { .normal = loadScaledIcon ("bar_icon/export", 0.85f),
                            .over = denseImage ("bar_icon/export"),
                            .disabled = loadScaledIcon ("bar_icon/export", 0.3f) };
    // The offset is read here, when `Parts` is built, and does not follow a later change of the
    // default font.
    MouseLooks exportText = pushCaption ("Export IR", editorFontSize, agui::Fonts::getDefaultFontYOffset());
    MouseLooks undo = historyArrow ("bar_icon/undo"), redo = historyArrow ("bar_icon/redo");
    MouseLooks stateA = abCaption (true), stateB = abCaption (false);
    MouseLooks copy = pushCaption ("Copy", captionSize, topBarCaptionOffset);
    MouseLooks makerLogo = litUnderMouse (denseImage ("lqv_logo"), denseImage ("lqv_logo_light"));
    ITagPtr bypassIcon = denseImage ("bar_icon/bypass_bright");
    SwitchLooks doubler = toggleCaption ("Doubler", topBarCaptionOffset);
    SwitchLooks stereoIn = toggleCaption ("Stereo In", topBarCaptionOffset);
    SwitchLooks room = toggleCaption ("Room", topBarCaptionOffset);
    SwitchLooks nonLin = toggleCaption ("NonLin", topBarCaptionOffset);

    ITagPtr powerIcon = imagePair ("panel_icon/power_on");
    // Loaded a second time because `tinted` changes its layer: sharing `powerIcon` would turn that
    // one white as well.
    ITagPtr powerIconWhite = tinted (imagePair ("panel_icon/power_on"), juce::Colours::white);
    SwitchLooks mute = toggleCaption ("M", agui::Fonts::getDefaultFontYOffset());
    SwitchLooks solo = toggleCaption ("S", agui::Fonts::getDefaultFontYOffset());
    SwitchLooks phaseInvert { denseImage ("panel_icon/phase_inv_dark"), denseImage ("panel_icon/phase_inv_bright") };
    MouseLooks missingIr =
        litUnderMouse (denseImage ("panel_icon/warn_icon_normal"), denseImage ("panel_icon/warn_icon_bright"));

    MouseLooks settings = litUnderMouse (imagePair ("cab_icon/settings_normal"), imagePair ("cab_icon/settings_down"));
    MouseLooks warning = litUnderMouse (imagePair ("cab_icon/warning_normal"), imagePair ("cab_icon/warning_down"));
    // Both states use the same picture, loaded twice so that the red tint stays off the normal
    // one.
    MouseLooks clear = litUnderMouse (imagePair ("cab_icon/clear_text_down"),
                                      tinted (imagePair ("cab_icon/clear_text_down"), juce::Colours::red));

    SwitchLooks eqPower { imagePair ("panel_icon/eq_power_on"), imagePair ("panel_icon/eq_power_off") };
};

// The initialisers here and in `Parts` may use only static members of this class. A call to
// `instance` from them would re-enter the construction of the very object it returns.
SkinResources::SkinResources()
    : panelShadow (juce::Colour (0x28545454), 3, {}, 4, agui::Shadow::Edge::top),
      productLogo (imagePair ("logo")),
      aboutForeground (imagePair ("about/foreground")),
      closeWindowIcon (imagePair ("dialog_icon/close_window")),
      mixerBackground (
          makeRef<agui::ImageITag> (loadEmbeddedUiImage ("/mixer_bg.jpg"), agui::placement::centredOnPixels)),
      searchIcon (imagePair ("cab_icon/search")),
      dirFold (imagePair ("cab_icon/dir_fold")),
      dirExpand (imagePair ("cab_icon/dir_expand")),
      plusIcon (loadScaledIcon ("panel_icon/plus", 0.85f)),
      plainButtonBackground (makeRef<agui::MouseStateITag> (juce::Colour (0xff303336))),
      parts (std::make_unique<Parts>())
{
    plainButtonBackground->setCornerRadii (cornerRadius);
}

// Defined here, where `Parts` is complete, since the `unique_ptr` has to delete it.
SkinResources::~SkinResources() = default;

const SkinResources& SkinResources::instance()
{
    static const SkinResources skin;
    return skin;
}

void SkinResources::useEditorFont()
{
    const auto font = agui::Fonts::getMediumFont();
    agui::Fonts::setDefaultFont (font, editorFontSize, editorFontOffset);

    // Comes before the default look is fetched below, so that on the message thread it is the
    // alert look that receives the typeface.
    AlertLook::useForEveryAlert();

    // A typeface copies its megabytes of font, so each look-and-feel is given one only once.
    static juce::WeakReference<juce::LookAndFeel> served;
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();

    // The weak reference turns null when its look is deleted, so a new look at the same address is
    // still served.
    if (served != &lookAndFeel)
    {
        lookAndFeel.setDefaultSansSerifTypeface (juce::Typeface::createSystemTypefaceFor (font.data(), font.size()));
        served = &lookAndFeel;
    }
}

ImageLayer SkinResources::loadScaledIcon (const juce::String& name, float opacity)
{
    // Copies of a `juce::Image` share their pixels. Without `createCopy` the fading would reach
    // every other holder of this image, such as the export icon's full-strength hover layer if the
    // loader hands out one shared image. An image that failed to load skips the fading and gives
    // an empty layer.
    auto image = loadDoubleDensity (name).createCopy();

    if (image.isValid())
        image.multiplyAllAlphas (opacity);

    return denseLayer (image);
}

juce::Colour SkinResources::contrastTextColour (juce::Colour background)
{
    return agui::isBrightColour (background) ? juce::Colours::black : juce::Colours::white;
}

ITagPtr SkinResources::makePanelBackground() const
{
    auto layer = makeRef<agui::ColorITag> (panelColour);
    layer->setShadow (panelShadow);
    return layer;
}

MouseLayer SkinResources::makeButtonBackground (agui::CornerRadii radii) const
{
    // The outer layer is new at each call, so the border and radii set below belong to this button
    // alone.
    auto layer = parts->button.make();
    layer->setBorderColourArgb (0xff0a0b0c);
    layer->setBorderWidth (1.0f);
    layer->setCornerRadii (radii);
    return layer;
}

SwitchLayer SkinResources::makeAbSwitchStyle() const
{
    // The switch picks the A or the B caption, and the mouse layer inside it then picks the normal
    // or the pressed ink.
    return SwitchLooks { parts->stateA.make(), parts->stateB.make() }.make();
}

SwitchLayer SkinResources::makeSlotColourTag (juce::Colour slotColour) const
{
    return makeRef<agui::SwitchStateITag> (slotColour, fadedColour (slotColour));
}

SwitchLayer SkinResources::makePowerIcon (juce::Colour slotColour) const
{
    // While on, the icon is drawn over the slot's colour, so a dark colour gets the white version.
    // While off it is the untinted icon, whatever the colour.
    return SwitchLooks { agui::isBrightColour (slotColour) ? parts->powerIcon : parts->powerIconWhite,
                         parts->powerIcon }
        .make();
}

miniwl::RefPtr<agui::SwitchStateColor> SkinResources::makeEqPanelColours() const
{
    return makeRef<agui::SwitchStateColor> (agui::Color (0xffddddde), agui::Color (0xff808284));
}

// clang-format off
MouseLayer SkinResources::makeKnobBackground() const      { return parts->knob.make(); }
// Each call of these factories returns another outer layer, so keep the returned one if it is to
// be changed later.
MouseLayer SkinResources::makeFileMenuIcon() const        { return parts->file.make(); }
MouseLayer SkinResources::makeExportIcon() const          { return parts->exportIcon.make(); }
MouseLayer SkinResources::makeExportTextStyle() const     { return parts->exportText.make(); }
MouseLayer SkinResources::makeUndoIcon() const            { return parts->undo.make(); }
MouseLayer SkinResources::makeRedoIcon() const            { return parts->redo.make(); }
MouseLayer SkinResources::makeCopyTextStyle() const       { return parts->copy.make(); }
MouseLayer SkinResources::makeMakerLogoStyle() const      { return parts->makerLogo.make(); }
MouseLayer SkinResources::makeMissingIrIcon() const       { return parts->missingIr.make(); }
MouseLayer SkinResources::makeSettingsButtonStyle() const { return parts->settings.make(); }
MouseLayer SkinResources::makeWarningButtonStyle() const  { return parts->warning.make(); }
MouseLayer SkinResources::makeClearButtonStyle() const    { return parts->clear.make(); }

// One shared icon is given instead of an on and off pair; the state is shown by
// `makeBypassBackground`.
SwitchLayer SkinResources::makeBypassIcon() const         { return makeRef<agui::SwitchStateITag> (parts->bypassIcon); }
SwitchLayer SkinResources::makeDoublerText() const        { return parts->doubler.make(); }
SwitchLayer SkinResources::makeStereoInText() const       { return parts->stereoIn.make(); }
SwitchLayer SkinResources::makeRoomText() const           { return parts->room.make(); }
SwitchLayer SkinResources::makeNonLinText() const         { return parts->nonLin.make(); }
SwitchLayer SkinResources::makeMuteText() const           { return parts->mute.make(); }
SwitchLayer SkinResources::makeSoloText() const           { return parts->solo.make(); }
SwitchLayer SkinResources::makePhaseInvertIcon() const    { return parts->phaseInvert.make(); }
SwitchLayer SkinResources::makeEqPowerIcon() const        { return parts->eqPower.make(); }

SwitchLayer SkinResources::makeBypassBackground() const   { return toggleBackground (0xffff2400); }
SwitchLayer SkinResources::makeDoublerBackground() const  { return toggleBackground (0xfff8ff00); }
SwitchLayer SkinResources::makeStereoInBackground() const { return toggleBackground (0xff597cfa); }
SwitchLayer SkinResources::makeRoomBackground() const     { return toggleBackground (roomColour); }
SwitchLayer SkinResources::makeNonLinBackground() const   { return toggleBackground (nonLinColour); }

SwitchLayer SkinResources::makeEnableBackground() const   { return colourSwitch (0xff93dc71, unlitColour, { 2, 2, 2, 2 }); }
// Mute and solo have complementary radii: each corner that is rounded in one is square in the
// other, so the two can join edge to edge as one rounded shape.
SwitchLayer SkinResources::makeMuteBackground() const     { return colourSwitch (0xffffe064, unlitColour, { 2, 0, 0, 2 }); }
SwitchLayer SkinResources::makeSoloBackground() const     { return colourSwitch (0xffff4e56, unlitColour, { 0, 2, 2, 0 }); }
// Both states have the same colour, so switching does not change this background;
// `makeEqPanelColours` and `makeEqPowerIcon` are what differ between on and off.
SwitchLayer SkinResources::makeEqPanelBackground() const  { return colourSwitch (panelColour, panelColour, { 0, 0, 2, 2 }); }
// clang-format on
