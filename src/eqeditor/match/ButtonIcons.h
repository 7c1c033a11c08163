#pragma once

#include "gui/layers/ImageITag.h"

namespace eqmatchui
{
/** The registry of resources/images/eqmatch. Any thread. */
struct EmbeddedImages
{
    /** Empty for a path that it does not have. */
    static agui::ResourceView lookup (std::string_view path);
};

/** The icons of the capture windows' buttons, shared by the whole process. Message thread. */
struct ButtonIcons
{
    /** A dark icon and the same in white. */
    struct Pair
    {
        /** Whichever reads on the colour. */
        const agui::ITagPtr& on (juce::Colour background) const;

        agui::ITagPtr dark, light;
    };

    static const ButtonIcons& get();

    Pair recording, stopped, stoppedMouseOver;
    agui::ITagPtr clearDisabled, clearEnabled;
};
} // namespace eqmatchui
