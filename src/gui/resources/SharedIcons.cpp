/*
 * Builds the shared icons once from the toolkit's resources and hands out the same objects on each
 * call.
 */
#include "gui/resources/SharedIcons.h"

#include "gui/resources/Registries.h"

namespace agui
{
const SharedIconITags& getSharedIconITags()
{
    const auto makeIcon = [] (const std::string& name)
    {
        return miniwl::makeRef<ImageITag> (aguiResourceLookup (name + ".png"), aguiResourceLookup (name + "@2x.png"),
                                           placement::centredOnPixels);
    };

    static const SharedIconITags icons { makeIcon ("/preset_widget_icon_save"), makeIcon ("/sub_menu_arrow") };
    return icons;
}
} // namespace agui
