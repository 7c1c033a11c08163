#include "core/system/Process.h"

#include "platform/Desktop.h"

namespace basekit
{
bool Process::openDocument (const String& target, const String&)
{
    return platform::openDocument (target.toStdString());
}
} // namespace basekit
