#pragma once

#include "core/files/File.h"
#include "core/text/StringArray.h"

/* All that a usage report says about the machine. The README lists it: keep the two in step. Each description is
   compact JSON, or its code if `encode` is set. Any thread but the audio thread. */
namespace ProductUtils
{
/** Cores, clock rate, CPU vendor and features, memory and disk space. Measuring the clock takes up to half a second. */
basekit::String collectHardwareInfo (int product, bool encode);

/** The system's code, the locale, the folders beside the plug-in and the host's name. */
basekit::String collectSoftwareInfo (int product, bool encode);

/** The names, without extension, of the visible folders in a folder: as many as fit in 511 characters. */
basekit::StringArray listFolderNames (const basekit::File& folder);
} // namespace ProductUtils
