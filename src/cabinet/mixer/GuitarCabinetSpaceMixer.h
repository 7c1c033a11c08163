#pragma once

#include "cabinet/mixer/MixerGeometry.h"
#include "framework/chain/ModuleParamMap.h"
#include "framework/chain/RampedValue.h"

#include <atomic>
#include <vector>

namespace er3
{
/** Sets the levels of the enabled slots from one point on a pad, on which they are the corners of a polygon.

    The audio thread and the editor each work the geometry out for themselves, so neither waits for the other.
*/
class GuitarCabinetSpaceMixer
{
public:
    class Vertex;
    using Point = MixerGeometry::Point;

    GuitarCabinetSpaceMixer();

    /** "X" and "Y", from -1 to 2. The polygon lies between 0 and 1. */
    const dsp1d::AParam::Ptr xParam, yParam;

    /** Before any processing. The vertex has its enable parameter, and lives as long as the mixer is used. */
    void registerVertex (Vertex&);

    // The editor's side: message thread.

    /** Brings the count, the point, the positions and the vertices' `getGain` up to date with the parameters. */
    void update();

    /** The number of enabled vertices; -1 before the first update. */
    int numVertices() const noexcept { return displayGeometry.getNumCorners(); }

    /** The point of "X" and "Y", moved into the polygon. */
    Point getMixPoint() const noexcept { return displayGeometry.getPoint(); }

    /** `index` is below numVertices(). */
    Point getVertexPosition (int index) const noexcept { return displayGeometry.getCorner (index); }

    /** The vertex at this place among those that are enabled now. Without one, the first that was registered. */
    Vertex* getActiveVertex (int index) const noexcept;

    // The audio side: under the owner's module lock.

    /** Once a block, before the vertices apply their gains. Disabled ones keep theirs while they fade out. */
    void updateAudio();

    /** Makes the next updateAudio() read every parameter afresh. */
    void clearChangedMarks() noexcept { audioParams.clearEntries(); }

private:
    template <typename IsEnabled, typename SetWeight>
    void distributeWeights (MixerGeometry&, IsEnabled, SetWeight);

    MixerGeometry audioGeometry, displayGeometry;
    std::vector<Vertex*> vertices;
    dsp1d::ModuleParamMap audioParams;
};

/** One corner of the mixer: the base of a slot, which applies the slot's weight. */
class GuitarCabinetSpaceMixer::Vertex
{
public:
    explicit Vertex (juce::String label) : vertexName (std::move (label)) {}
    virtual ~Vertex() = default;

    juce::String getName() const { return vertexName; }

    /** The weight, from 0 to 1, that the last `update` gave it. Any thread. */
    double getGain() const noexcept { return displayGain; }

    void setEnableParam (dsp1d::AParam::Ptr param) noexcept { enableParam = std::move (param); }

    /** Audio thread. Glides to a new weight in 2205 samples at every rate, or jumps if `isReset`.
        Does nothing until the vertex is registered.
    */
    void applyGain (dsp1d::AudioBufferView<double> block, bool isReset) noexcept;

    /** Ends a running glide. */
    void snapGain() noexcept { gain.jump(); }

private:
    friend class GuitarCabinetSpaceMixer;

    static constexpr double rampMsAtDefaultRate = 50.0;

    dsp1d::AParam::Ptr enableParam;
    const juce::String vertexName;
    bool isRegistered = false;
    dsp1d::RampedValue gain { dsp1d::RampedValue::Curve::decibels, 0.0, rampMsAtDefaultRate };
    double audioTarget = 0.0;
    std::atomic<double> displayGain { 0.0 };
};
} // namespace er3
