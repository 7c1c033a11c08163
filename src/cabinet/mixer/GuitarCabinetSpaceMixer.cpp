/*
 * Blends several sources by the place of a point among them: each enabled vertex gets the weight
 * of one corner of a geometry. update() computes weights for display and updateAudio() those for
 * sound, each with its own geometry, so neither disturbs the other's corners. applyGain() then
 * scales a vertex's block towards the weight that updateAudio() set last.
 */
#include "cabinet/mixer/GuitarCabinetSpaceMixer.h"

#include <algorithm>

namespace er3
{
using namespace dsp1d;

namespace
{
AParam::Ptr createAxis (const char* name)
{
    return AParam::create (name, ParamInfo::makeLinear (0.5, -1.0, 2.0, ""));
}
} // namespace

GuitarCabinetSpaceMixer::GuitarCabinetSpaceMixer() : xParam (createAxis ("X")), yParam (createAxis ("Y"))
{
    audioParams.insertAll (ParamList { xParam, yParam });
}

void GuitarCabinetSpaceMixer::registerVertex (Vertex& vertex)
{
    // Only the address is kept, so the vertex must stay in place while the mixer uses it. The
    // order of registration decides which corner a vertex gets.
    vertices.push_back (&vertex);
    vertex.isRegistered = true;
    audioParams.addParam (vertex.enableParam);
}

template <typename IsEnabled, typename SetWeight>
void GuitarCabinetSpaceMixer::distributeWeights (MixerGeometry& geometry, IsEnabled isEnabled, SetWeight setWeight)
{
    // Corners go to enabled vertices only. With the second of four switched off, corners 0, 1 and
    // 2 go to the first, third and fourth, and the second keeps its former weight.
    geometry.setNumCorners (static_cast<int> (std::ranges::count_if (vertices, isEnabled)));
    geometry.setPoint ({ xParam->getValue(), yParam->getValue() });

    // The host may switch a vertex on between the count and this loop.
    for (int corner = 0; auto* vertex : vertices)
        if (corner < geometry.getNumCorners() && isEnabled (vertex))
            setWeight (*vertex, geometry.getWeight (corner++));
}

void GuitarCabinetSpaceMixer::update()
{
    distributeWeights (
        displayGeometry, [] (const Vertex* vertex) { return vertex->enableParam->isOn(); },
        [] (Vertex& vertex, double weight) { vertex.displayGain = weight; });
}

void GuitarCabinetSpaceMixer::updateAudio()
{
    // Comes before the check below, so that it and the switches are read from the refreshed
    // values.
    audioParams.refresh();

    if (audioParams.changedThisBlock())
        distributeWeights (
            audioGeometry, [this] (const Vertex* vertex) { return audioParams.isOn (*vertex->enableParam); },
            [] (Vertex& vertex, double weight) { vertex.audioTarget = weight; });
}

GuitarCabinetSpaceMixer::Vertex* GuitarCabinetSpaceMixer::getActiveVertex (int index) const noexcept
{
    for (auto* vertex : vertices)
        if (vertex->enableParam->isOn() && index-- == 0)
            return vertex;

    // An index beyond the enabled vertices, or a negative one, gives the first vertex even if it
    // is off.
    return vertices.empty() ? nullptr : vertices.front();
}

void GuitarCabinetSpaceMixer::Vertex::applyGain (AudioBufferView<double> block, bool isReset) noexcept
{
    // A vertex outside a mixer gets no weight, so its block passes unchanged.
    if (!isRegistered)
        return;

    gain.follow (audioTarget, isReset);
    gain.multiplyBlock (block, block);
}
} // namespace er3
