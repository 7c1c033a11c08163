#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace scprivate
{
using Vec2 = juce::Point<float>;

/** Triangles, ready to upload. Emptying keeps the storage, so a mesh that is reused soon stops allocating. */
template <typename Vertex>
struct Mesh
{
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    bool isEmpty() const noexcept { return indices.empty(); }

    Mesh& clear() noexcept
    {
        vertices.clear();
        indices.clear();
        return *this;
    }

    /** Adds a piece whose indices count from its own first vertex. */
    template <size_t numVertices, size_t numIndices>
    void add (const Vertex (&pieceVertices)[numVertices], const std::uint8_t (&pieceIndices)[numIndices])
    {
        addIndices (vertices.size(), pieceIndices);
        vertices.insert (vertices.end(), pieceVertices, pieceVertices + numVertices);
    }

    template <size_t numIndices>
    void addIndices (size_t firstVertex, const std::uint8_t (&pieceIndices)[numIndices])
    {
        for (const auto index : pieceIndices)
            indices.push_back (std::uint32_t (firstVertex + index));
    }
};

/** The vertex of all lines and soft edges. */
struct StrokeVertex
{
    Vec2 position;
    float distance = 0.0f; ///< From a line's centre, or from a shape's edge and negative inside.
    float progress = 0.0f; ///< The length of the route so far, for dashes.
};

struct RoundVertex
{
    Vec2 position, centre;
    float radius = 0.0f;
};

struct TextVertex
{
    Vec2 position, texturePosition;
};

using StrokeMesh = Mesh<StrokeVertex>;

/** How far geometry reaches beyond an edge, in pixels: half the diagonal of one. */
inline constexpr float fringe = 0.71f;

inline Vec2 normalised (Vec2 v) noexcept
{
    return v / v.getDistanceFromOrigin();
}

/** A quarter turn from the direction, towards positive y for a direction along x. */
inline Vec2 leftNormal (Vec2 direction) noexcept
{
    return { -direction.y, direction.x };
}

inline float cross (Vec2 a, Vec2 b) noexcept
{
    return a.x * b.y - a.y * b.x;
}

/** Brings a coordinate, even an infinite one, to where it is far off any screen yet still finer than a pixel. */
inline float limitCoordinate (float value) noexcept
{
    constexpr float limit = 1.0e5f;
    return std::clamp (value, -limit, limit);
}

inline float snapToDevicePixel (float coordinate, float scale) noexcept
{
    return std::round (coordinate * scale) / scale;
}
} // namespace scprivate
