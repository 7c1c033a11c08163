#pragma once

#include "gui/layers/ImageITag.h"

namespace agui
{
struct SharedIconITags
{
    miniwl::RefPtr<ImageITag> presetSave, subMenuArrow;
};

/** The icons that every widget of a kind shares, made on first use. */
const SharedIconITags& getSharedIconITags();
} // namespace agui
