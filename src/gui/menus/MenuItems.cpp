#include "gui/menus/MenuItems.h"

#include "gui/components/Callbacks.h"
#include "gui/menus/PopUpMenu.h"
#include "gui/text/Fonts.h"

namespace agui
{
namespace
{
juce::Colour textColourFor (const MenuStyle& style, ContentItem::Painter::Flags flags)
{
    if (!flags.enabled)
        return style.disabledTextColour;

    return flags.ticked ? style.textColour
                        : style.textColour.darker (flags.highlighted ? style.dimHighlighted : style.dimNormal);
}

void applyTextStyle (FreeTypeTextImage& text, const MenuStyle& style)
{
    const auto yOffset =
        style.fontYOffset != MenuStyle::defaultFontYOffset ? style.fontYOffset : Fonts::getDefaultFontYOffset();

    text.setFont (style.fontData.empty() ? Fonts::getDefaultFont() : style.fontData,
                  style.fontSize != MenuStyle::defaultFontSize ? style.fontSize : Fonts::getDefaultFontSize(), yOffset);
    text.setYOffset (yOffset);
    text.setJustification (style.justification);
    text.setPixelSnapMode (style.pixelSnapMode);
}

void paintCentredVertically (juce::Graphics& g, const ITagPtr& tag, juce::Rectangle<int> column)
{
    const auto height = ContentItem::sizeOf (tag).height;

    if (tag != nullptr)
        tag->paintInArea (g, column.getX(), column.getCentreY() - height / 2, column.getWidth(), height);
}
} // namespace

void SeparatorItem::paint (juce::Graphics& g)
{
    constexpr float lineInset = 2.0f;
    const auto& style = menu->getModel();

    g.fillAll (style.backgroundColour);
    g.setColour (style.disabledTextColour);
    g.drawHorizontalLine (getHeight() / 2, lineInset, float (getWidth()) - lineInset);
}

void ContentItem::Painter::paint (juce::Graphics& g, juce::Rectangle<int> bounds, FreeTypeTextImage& text,
                                  FreeTypeTextImage* keyText, const ITagPtr& icon, Flags flags) const
{
    const juce::Graphics::ScopedSaveState savedState (g);
    const bool isLit = flags.highlighted && flags.enabled;

    if (isLit)
    {
        g.setColour (style.highlightFillColour);
        g.fillRoundedRectangle (bounds.toFloat(), style.cornerRadius);
    }

    auto textArea = bounds.reduced (style.inset, 0);
    const auto arrowWidth = sizeOf (style.subMenuArrow).width;
    const auto arrowColumn = textArea.withLeft (textArea.getRight() - arrowWidth);

    if (flags.reserveArrowColumn && style.subMenuArrow != nullptr)
        textArea.removeFromRight (arrowWidth + style.inset);

    const auto iconColumn = textArea.withX (style.iconsOnLeft ? textArea.getX() : textArea.getRight() - iconColumnWidth)
                                .withWidth (iconColumnWidth);

    if (iconColumnWidth > 0)
        style.iconsOnLeft ? textArea.removeFromLeft (iconColumnWidth + style.inset)
                          : textArea.removeFromRight (iconColumnWidth + style.inset);

    applyTextStyle (text, style);
    text.setColour (textColourFor (style, flags));
    text.drawInRect (g, textArea);

    if (keyText != nullptr)
    {
        keyText->setColour (textColourFor (style, flags));
        keyText->drawInRect (g, textArea);
    }

    paintCentredVertically (g, icon, iconColumn);

    if (flags.hasSubMenu)
        paintCentredVertically (g, style.subMenuArrow, arrowColumn);

    if (isLit)
    {
        g.setColour (style.highlightOutlineColour);
        g.drawRoundedRectangle (bounds.toFloat(), style.cornerRadius, 1.0f);
    }
}

ContentItem::ContentItem (PopUpMenu& containingMenu, int itemId, const juce::String& itemText)
    : MenuItem (containingMenu), id (itemId), text (itemText), name (itemText)
{
    keyTextImage.setJustification (TextJustification::right);
}

ContentItem::~ContentItem() = default;

void ContentItem::setAction (ActionPtr newAction)
{
    actionFollower.stopListeningToAction();
    action = std::move (newAction);

    if (action != nullptr)
    {
        setEnabled (action->isEnabled());
        action->addUIListener (&actionFollower);
    }
}

ITag::Size ContentItem::sizeOf (const ITagPtr& tag)
{
    if (tag == nullptr)
        return {};

    return tag->hasNoOwnSize() ? tag->getNaturalSize() : tag->getSize();
}

void ContentItem::paint (juce::Graphics& g)
{
    const bool hasKey = action != nullptr && !action->keyPresses.isEmpty();
    textImage.setText (getText());
    keyTextImage.setText (hasKey ? action->keyPresses.getFirst().getTextDescription() : juce::String());

    const Painter painter { menu->getModel(), iconColumnWidth };
    painter.paint (g, getLocalBounds(), textImage, &keyTextImage, getIcon(),
                   { .ticked = ticked,
                     .highlighted = isHighlighted,
                     .reserveArrowColumn = true,
                     .hasSubMenu = subMenu != nullptr,
                     .enabled = isEnabled() });
}

void ContentItem::highlighted()
{
    setAndRepaint (*this, isHighlighted, true);

    if (subMenu != nullptr)
        menu->requestSubMenu (*this);
}

void ContentItem::unhighlighted()
{
    setAndRepaint (*this, isHighlighted, false);

    if (subMenu != nullptr && subMenu->isVisible())
        subMenu->closeAfter (menu->getModel().subMenuCloseDelay);
}

void ContentItem::triggered()
{
    // A callback may remove this item, and with it the sub-menu that holds it.
    const miniwl::RefPtr<ContentItem> keepAlive (this);
    const auto onItemTriggered = menu->getModel().onItemTriggered;

    const auto runAction = [this]
    {
        if (const auto bound = action)
        {
            if (bound->getGroupId() >= 0)
                bound->setToggleState (true, true);

            bound->trigger (true);
        }
    };

    runWhileAlive (
        menu->getRootMenu(), [this] { callIfSet (menu->onItemSelected, id); },
        [&] { callIfSet (onItemTriggered, this); }, [this] { callIfSet (onTriggered); }, runAction);
}
} // namespace agui
