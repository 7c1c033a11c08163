#pragma once

#include "core/text/String.h"

namespace basekit
{
/** What the desktop does with a path or an address. */
struct Process
{
    /** Opens a path or an address with its default application, without a shell; see platform::openDocument(). The
        desktop's opener takes no parameters for that application, so they are ignored. */
    static bool openDocument (const String& target, const String& parameters = {});
};
} // namespace basekit
