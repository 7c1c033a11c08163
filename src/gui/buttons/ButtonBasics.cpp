/*
 * Builds the background that both button families use, from one stretched image for each mouse
 * state.
 */
#include "gui/buttons/ButtonBasics.h"

#include "gui/layers/ImageITag.h"
#include "gui/resources/Registries.h"

namespace agui
{
// Each call makes new layers, so buttons don't share a mouse state.
miniwl::RefPtr<MouseStateITag> makeButtonImages()
{
    const auto image = [] (std::string_view path)
    { return miniwl::makeRef<ImageITag> (aguiResourceLookup (path), placement::stretched); };

    // The order is normal, over, down, disabled; the compiler would not notice a swap.
    return miniwl::makeRef<MouseStateITag> (image ("/button_normal_bg.png"), image ("/button_over_bg.png"),
                                            image ("/button_down_bg.png"), image ("/button_disable_bg.png"));
}
} // namespace agui
