#pragma once

#include "dsp/buffers/ABuffer.h"

#include <cstdint>
#include <vector>

namespace dsp1d
{
template <typename T>
class FrameLanes;

/** One stream of input frames of one partition length, as kernels heard it: the samples of its last frames, the newest
    as far as it is filled so far, and their split spectra, numbered. Only FrameLanes writes it.
*/
template <typename T>
class FrameLane
{
public:
    int depth() const noexcept { return spectra.rows(); }
    const T* spectrum (std::int64_t frameSerial) const noexcept { return spectra[frameSerial % depth()]; }

private:
    friend class FrameLanes<T>;

    /** Keeps `frames` frames of `partition` samples, none of them heard yet. */
    void resize (int frames, int partition);

    /** Whether it still keeps frame `frameSerial`, and that frame is `frame` as far as `count`, given that it is so up
        to `known`.
    */
    bool holds (std::int64_t frameSerial, const T* frame, int count, int known = 0) const noexcept;

    /** Whether it still keeps frame `frameSerial`, and that frame begins as `frame`, given that it does up to `known`.
     */
    bool begins (std::int64_t frameSerial, const T* frame, int known) const noexcept;

    /** Of frame `frameSerial`, or -1 if it is not kept. */
    int filledOf (std::int64_t frameSerial) const noexcept;
    T* spectrum (std::int64_t frameSerial) noexcept { return spectra[frameSerial % depth()]; }

    ABuffer<T> samples;         // Of the frames whose spectra it keeps, in the same rows.
    ABuffer<T> spectra;         // Split, as the kernels keep them; frame `serial` in row serial % rows.
    std::vector<int> filled;    // How far each row's frame is filled; -1 before the first.
    std::int64_t serial = 0;    // Of the newest frame; one more for each frame after it.
    std::uint64_t lastUsed = 0; // The `uses` of its length when a kernel last took or made a transform here.
};
} // namespace dsp1d
