/*
 * Puts a folder fixed at compile time in front of a relative path.
 */
#include "support/Folders.h"

namespace test
{
std::string sourcePath (const std::string& relativePath)
{
    return MVL_SOURCE_DIR "/" + relativePath;
}

std::string buildPath (const std::string& relativePath)
{
    return MVL_BUILD_DIR "/" + relativePath;
}
} // namespace test
