#include "gui/menus/ComboBox.h"

#include "gui/buttons/Button.h"
#include "gui/components/Callbacks.h"
#include "gui/resources/Registries.h"

namespace agui
{
namespace
{
void paintDefaultBox (juce::Graphics& g, const ComboBox::Style& style, const PopUpMenu::Style& menuStyle, int width,
                      int height, bool isMouseOver, bool, bool)
{
    juce::Path box;
    box.addRoundedRectangle (0.0f, 0.0f, float (width), float (height), 1.0f);

    g.setColour (isMouseOver ? menuStyle.highlightFillColour : menuStyle.backgroundColour);
    g.fillPath (box);
    g.setColour (isMouseOver ? menuStyle.highlightOutlineColour : menuStyle.borderColour);
    g.strokePath (box, juce::PathStrokeType (1.0f));

    if (style.arrow != nullptr)
    {
        const auto arrowWidth = style.arrow->getNaturalSize().width;
        style.arrow->paintInArea (g, width - menuStyle.inset - arrowWidth, 0, arrowWidth, height);
    }
}

/** Turning the image itself keeps it in place wherever a painter puts it. */
juce::Image upsideDown (const juce::Image& image)
{
    const auto centre = image.getBounds().toFloat().getCentre();
    juce::Image turned (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    juce::Graphics (turned).drawImageTransformed (image,
                                                  juce::AffineTransform::scale (-1.0f, -1.0f, centre.x, centre.y));
    return turned;
}
} // namespace

/** The face of a combo box. */
class ComboBoxButton : public Button
{
public:
    explicit ComboBoxButton (ComboBox& comboBox) : box (comboBox) { setLeftButtonOnly (true); }

private:
    void paintButton (juce::Graphics& g, bool isOver, bool isDown, bool isDisabled) override
    {
        if (box.painter)
            box.painter (g, box.style, box.getMenuModel(), getWidth(), getHeight(), isOver && !isDisabled, isDown,
                         isDisabled);

        if (box.selectedItem != nullptr)
            paintSelection (g, *box.selectedItem);
    }

    void paintSelection (juce::Graphics& g, const ContentItem& item)
    {
        const auto& menuStyle = box.getMenuModel();
        const auto arrowWidth = box.style.arrow != nullptr ? box.style.arrow->getNaturalSize().width : 0;
        const auto area = getLocalBounds().withTrimmedRight (arrowWidth > 0 ? arrowWidth + menuStyle.inset : 0);
        itemText.setText (item.getName());

        // A long name must not run into the arrow.
        const juce::Graphics::ScopedSaveState savedState (g);
        g.reduceClipRegion (area);

        if (box.textPainter)
            box.textPainter (g, itemText, area, item.isEnabled());
        else
            ContentItem::Painter { menuStyle, item.iconColumnWidth }.paint (
                g, area, itemText, nullptr, item.getIcon(), { .ticked = true, .enabled = item.isEnabled() });
    }

    ComboBox& box;
    FreeTypeTextImage itemText;
};

ComboBox::ComboBox() : painter (paintDefaultBox), button (std::make_unique<ComboBoxButton> (*this))
{
    menu.getModel().onItemTriggered = [this] (MenuItem* item) { itemChosen (item); };
    menu.onDismissed = [this] { repaint(); };
    button->onClick = [this] { toggleMenu(); };
    addAndMakeVisible (*button);
}

ComboBox::~ComboBox() = default;

void ComboBox::resized()
{
    button->setBounds (getLocalBounds());
}

void ComboBox::setSelectedId (int id, juce::NotificationType notification)
{
    selectedItem = menu.tickItemWithId (id);
    repaint();

    const auto report = [this] { callIfSet (onChange); };

    if (notification == juce::sendNotificationAsync)
        juce::MessageManager::callAsync (whileAlive (*this, report));
    else if (notification != juce::dontSendNotification)
        report();
}

int ComboBox::removeItems (int id)
{
    if (id == getSelectedId())
        setSelectedId (noSelection, juce::sendNotificationAsync);

    return menu.removeItems (id, true);
}

void ComboBox::clear (juce::NotificationType notification)
{
    runWhileAlive (
        *this, [&] { setSelectedId (noSelection, notification); }, [this] { menu.removeAllItems(); });
}

void ComboBox::setArrow (bool show, bool pointsDown)
{
    const auto image = [pointsDown] (std::string_view path)
    {
        const auto arrow = decodeImage (aguiResourceLookup (path));
        return pointsDown ? arrow : upsideDown (arrow);
    };

    style.arrow = show ? miniwl::makeRef<ImageITag> (image ("/drop_down_arrow.png"), image ("/drop_down_arrow@2x.png"),
                                                     placement::centredOnPixels)
                       : nullptr;
    repaint();
}

void ComboBox::itemChosen (MenuItem* item)
{
    auto* content = dynamic_cast<ContentItem*> (item);

    if (content == nullptr || (content->id < 0 && content->getAction() == nullptr))
        return;

    selectedItem = content;
    menu.tickItemWithId (content->id);
    repaint();
    callIfSet (onChange);
}

void ComboBox::toggleMenu()
{
    if (menu.isVisible())
        return menu.dismissMenu (false);

    auto& menuStyle = getMenuModel();

    if (style.menuWidthFromBox || menuStyle.itemWidth == 0)
        menuStyle.itemWidth = getWidth();

    if (style.itemHeightFromBox)
        menuStyle.itemHeight = getHeight();

    juce::MessageManager::callAsync (whileAlive (*this, [this] { showMenu(); }));
}

void ComboBox::showMenu()
{
    const auto box = getScreenBounds();
    menu.showBeside (box.getX(), box.getX(), box.getBottom() + style.gap, box.getY() - style.gap, style.growUpward,
                     style.growLeftward, this);
}
} // namespace agui
