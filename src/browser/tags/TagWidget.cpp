/*
 * Draws one tag as a chip and turns clicks into requests to the tags model. A left press toggles
 * the selection in the model, whose report through selectionChanged() then updates the look. The
 * right button opens the menu, from which a deletion goes to the model and an edit goes to the
 * chip's owner through onEditRequested.
 */
#include "browser/tags/TagWidget.h"

#include "gui/components/Callbacks.h"
#include "gui/text/Fonts.h"
#include "skin/SkinResources.h"

namespace
{
constexpr int fontSize = 11, fontOffset = -1, menuWidth = 100, cornerRadius = 2;
constexpr juce::uint32 unselectedColour = 0xff303336;
} // namespace

TagWidget::TagWidget (MvlTagsViewModel& tagsViewModel, const MvlTagsManager::Tag& shownTag)
    : model (tagsViewModel),
      face (miniwl::makeRef<agui::SwitchStateITag> (shownTag.colour, juce::Colour (unselectedColour))),
      textImage (agui::Fonts::getMediumFont(), fontSize, fontOffset)
{
    face->setBorderWidth (1.0f);
    face->setCornerRadii (cornerRadius);
    attachStyleITag (face);
    textImage.setJustification (agui::TextJustification::centred);
    // Needs the face and the text image, so it follows their setup.
    setTag (shownTag);

    menu.getModel().itemWidth = menuWidth;
    menu.addItem (editEntry, "Edit")->onTriggered = [this] { agui::callIfSet (onEditRequested); };

    // Later, since the removal destroys this chip and its menu.
    menu.addItem (deleteEntry, "Delete")->onTriggered = [this]
    { post ([&table = model, id = tag.id] { table.removeTag (id); }); };

    model.addListener (this);
}

void TagWidget::setTag (const MvlTagsManager::Tag& shownTag)
{
    tag = shownTag;
    setName (tag.name);

    textImage.setText (tag.name);
    textImage.setPixelScale (1.0f);
    // Measured at a pixel scale of 1, so that layouts can use the width as logical pixels.
    textWidth = textImage.getImage().getWidth();

    face->setOnTag (miniwl::makeRef<agui::MouseStateITag> (tag.colour));
    face->setBorderColour (tag.colour);
    // The text colour depends on the tag's colour as well as on the selection, so it is worked out
    // again. The call names the class because it also runs during construction, when no subclass
    // override could be reached.
    TagWidget::selectionChanged (tag.id);
}

void TagWidget::selectionChanged (int id)
{
    // The chips all listen to one model, so reports about other tags arrive here too.
    if (id != tag.id)
        return;

    const bool selected = model.isSelected (id);
    face->setState (selected);
    textImage.setColour (selected ? SkinResources::contrastTextColour (tag.colour) : SkinResources::lightTextColour());
    repaint();
}

void TagWidget::paint (juce::Graphics& g)
{
    face->paintInRect (g, getLocalBounds());
    textImage.drawInRect (g, getLocalBounds());
}

void TagWidget::onMouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isLeftButtonDown())
        model.toggleTag (tag.id);
}

void TagWidget::onMouseUp (const juce::MouseEvent& event)
{
    // In a mouse-up event JUCE still counts the released button as down, which tells the buttons
    // apart here.
    if (event.mods.isRightButtonDown())
        menu.showAt (event.getScreenPosition(), false, false, this);
}
