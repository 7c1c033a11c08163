#include "core/memory/RefObj.h"

namespace miniwl
{
void RefObj::release() noexcept
{
    delete this;
}
} // namespace miniwl
