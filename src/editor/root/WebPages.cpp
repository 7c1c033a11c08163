#include "editor/root/WebPages.h"

#include "platform/Desktop.h"
#include "platform/Http.h"

void openWebPage (const std::string& address)
{
    if (platform::isWebAddress (address))
        platform::openDocument (address);
}

void openMakerPage()
{
    openWebPage (MVL_MAKER_ADDRESS);
}

void openOnlineManual()
{
    openWebPage (MVL_MANUAL_ADDRESS);
}
