#pragma once

#include <string>

/** Opens an http or https address in the user's browser. Any other address opens nothing. When no program could open
    it, a message tells the user where the link points. Message thread only. */
void openWebPage (const std::string& address);

/** The addresses of these two are settings of the build. */
void openMakerPage();
void openOnlineManual();
