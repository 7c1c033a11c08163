#pragma once

#include <string>

namespace test
{
/** The full path of a file in the source tree, such as "tests/core/fixtures/numbers.txt". */
std::string sourcePath (const std::string& relativePath);

/** The full path of a file in the build folder, such as "dist/Marnivault.so". */
std::string buildPath (const std::string& relativePath);
} // namespace test
