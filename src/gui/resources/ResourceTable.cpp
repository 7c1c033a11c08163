/*
 * Indexes embedded files by path without copying their bytes, and decodes images from such views.
 */
#include "gui/resources/ResourceTable.h"

#include <cstdint>

namespace agui
{
ResourceTable::ResourceTable (std::span<const embedded::File> files)
{
    // The keys are views, so the path characters must outlive the table. For a duplicate path,
    // emplace keeps the first file.
    for (const auto& file : files)
        entries.emplace (file.path, file.bytes);
}

ResourceView ResourceTable::lookup (std::string_view path) const
{
    const auto entry = entries.find (path);
    return entry != entries.end() ? entry->second : ResourceView();
}

size_t ResourceTable::Fnv1a::operator() (std::string_view path) const noexcept
{
    constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325, prime = 0x100000001b3;
    auto hash = offsetBasis;

    for (const auto byte : path)
        hash = (hash ^ std::uint8_t (byte)) * prime;

    return hash;
}

juce::Image decodeImage (ResourceView file)
{
    // The cache identifies an image by its data's address.
    return file.empty() ? juce::Image() : juce::ImageCache::getFromMemory (file.data(), int (file.size()));
}
} // namespace agui
