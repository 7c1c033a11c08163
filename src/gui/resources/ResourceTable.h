#pragma once

#include "platform/EmbeddedFile.h"

#include <juce_graphics/juce_graphics.h>

#include <span>
#include <string_view>
#include <unordered_map>

namespace agui
{
/** The bytes of an embedded file, which live as long as the module. Empty means absent. */
using ResourceView = std::span<const char>;

/** A registry of embedded files by path, such as "/axis.ttf". Once built, it may be read from any thread. */
class ResourceTable
{
public:
    explicit ResourceTable (std::span<const embedded::File> files);

    /** The match is exact. A path that is not registered gives an empty view. */
    ResourceView lookup (std::string_view path) const;

    size_t size() const noexcept { return entries.size(); }

private:
    struct Fnv1a
    {
        size_t operator() (std::string_view path) const noexcept;
    };

    std::unordered_map<std::string_view, ResourceView, Fnv1a> entries;
};

/** Decodes an embedded PNG or JPEG file through the image cache. An empty view gives a null image. */
juce::Image decodeImage (ResourceView file);
} // namespace agui
