#include "gui/text/FreeTypeFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unordered_map>

namespace
{
/** One thread's library and the faces opened with it. */
class FreeTypeFaceCache
{
public:
    FreeTypeFaceCache()
    {
        if (FT_Init_FreeType (&library) != FT_Err_Ok)
            library = nullptr;
    }

    // Closes the faces too.
    ~FreeTypeFaceCache() { FT_Done_FreeType (library); }

    static FreeTypeFaceCache& forThisThread()
    {
        thread_local FreeTypeFaceCache cache;
        return cache;
    }

    FT_Library getLibrary() const noexcept { return library; }

    FT_Face getFace (agui::ResourceView font)
    {
        if (const auto known = faces.find (font.data()); known != faces.end())
            return known->second;

        FT_Face face = nullptr;

        if (FT_New_Memory_Face (library, reinterpret_cast<const FT_Byte*> (font.data()), FT_Long (font.size()), 0,
                                &face)
            != FT_Err_Ok)
            return nullptr;

        return faces[font.data()] = face;
    }

private:
    FT_Library library = nullptr;
    std::unordered_map<const void*, FT_Face> faces;
};
} // namespace

FT_Library getThreadFreeTypeLibrary()
{
    return FreeTypeFaceCache::forThisThread().getLibrary();
}

FT_Face getCachedFreeTypeFace (agui::ResourceView font)
{
    return FreeTypeFaceCache::forThisThread().getFace (font);
}
