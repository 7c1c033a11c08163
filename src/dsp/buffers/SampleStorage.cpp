/*
 * Allocates zero-filled sample memory and frees it again; operator new and operator delete must be
 * given the same alignment, so both take rowAlignment.
 */
#include "dsp/buffers/SampleStorage.h"

#include <cstring>
#include <new>

namespace dsp1d::details
{
void SampleDeleter::operator() (void* block) const noexcept
{
    ::operator delete (block, std::align_val_t { rowAlignment });
}

SampleBlock allocateSamples (std::size_t bytes)
{
    return SampleBlock { bytes == 0
                             ? nullptr
                             : std::memset (::operator new (bytes, std::align_val_t { rowAlignment }), 0, bytes) };
}
} // namespace dsp1d::details
