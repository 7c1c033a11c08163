// A module of its own that asks to stay loaded, as the plug-in does while one of its reads stalls.

#include "platform/System.h"

extern "C" __attribute__ ((visibility ("default"))) void keepThisModuleLoaded()
{
    platform::keepModuleLoaded();
}
