#include "gui/text/FreeTypeFaces.h"
#include "platform/Threads.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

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

    FreeTypeFaceCache (const FreeTypeFaceCache&) = delete;
    FreeTypeFaceCache& operator= (const FreeTypeFaceCache&) = delete;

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

/** Every thread's cache, ended when its thread ends, and those still left when the module goes.

    The thread that draws may be the host's main thread, which outlives the module (see `platform::ThreadEndCall`). */
class ThreadCaches
{
public:
    ThreadCaches() noexcept = default;

    // A thread that has just ended, as the message thread does before the module ends, may still be ending its cache
    // here: the module's end takes its turn after it.
    ~ThreadCaches()
    {
        const std::scoped_lock turn (listing);
        caches.clear();
    }

    ThreadCaches (const ThreadCaches&) = delete;
    ThreadCaches& operator= (const ThreadCaches&) = delete;

    FreeTypeFaceCache& forThisThread()
    {
        // Trivially destructible, so it keeps no module loaded.
        thread_local FreeTypeFaceCache* mine = nullptr;
        if (mine != nullptr)
            return *mine;

        auto cache = std::make_unique<FreeTypeFaceCache>();
        mine = cache.get();
        {
            const std::scoped_lock turn (listing);
            caches.push_back (std::move (cache));
        }

        // Without a key, the cache stays until the module goes.
        ends.watchThisThread (mine);

        return *mine;
    }

private:
    static void endCacheOfThread (void* cache);

    void end (const FreeTypeFaceCache* cache)
    {
        std::unique_ptr<FreeTypeFaceCache> ending;
        {
            const std::scoped_lock turn (listing);
            const auto found = std::ranges::find (caches, cache, &std::unique_ptr<FreeTypeFaceCache>::get);
            if (found == caches.end())
                return;
            ending = std::move (*found);
            caches.erase (found);
        }
    }

    std::mutex listing;
    std::vector<std::unique_ptr<FreeTypeFaceCache>> caches;
    // Last, so that it ends first: no thread's end then looks for a cache that has gone.
    platform::ThreadEndCall ends { endCacheOfThread };
} threadCaches;

void ThreadCaches::endCacheOfThread (void* cache)
{
    threadCaches.end (static_cast<const FreeTypeFaceCache*> (cache));
}
} // namespace

FT_Library getThreadFreeTypeLibrary()
{
    return threadCaches.forThisThread().getLibrary();
}

FT_Face getCachedFreeTypeFace (agui::ResourceView font)
{
    return threadCaches.forThisThread().getFace (font);
}
