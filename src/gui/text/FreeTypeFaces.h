#pragma once

#include "gui/resources/ResourceTable.h"

// As FreeType declares them, so that users of this header need not include it.
using FT_Library = struct FT_LibraryRec_*;
using FT_Face = struct FT_FaceRec_*;

/** The calling thread's FreeType library, which lives until the thread ends or the module is unloaded. */
FT_Library getThreadFreeTypeLibrary();

/** The calling thread's face for a font file, opened on first use; null if FreeType cannot read it.

    Faces are looked up by the address of the bytes, which must stay valid while the library lives. A face is shared by
    all its users on the thread: set its size before each use, and never close it or hand it to another thread.
*/
FT_Face getCachedFreeTypeFace (agui::ResourceView font);
