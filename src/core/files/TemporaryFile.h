#pragma once

#include "core/files/File.h"

namespace basekit
{
/** A free name beside a target file, for contents that are written piece by piece and then moved into place. What is
    left under that name is deleted with this object. For contents in memory, use miniwl::replaceFileSafely(). */
class TemporaryFile
{
public:
    enum OptionFlags
    {
        useHiddenFile = 1,
        putNumbersInBrackets = 2
    };

    explicit TemporaryFile (const File& target, int optionFlags = 0);
    TemporaryFile (const TemporaryFile&) = delete;
    TemporaryFile& operator= (const TemporaryFile&) = delete;
    ~TemporaryFile();

    const File& getFile() const noexcept { return temporaryFile; }
    const File& getTargetFile() const noexcept { return targetFile; }

    /** Call it only after checking that writing succeeded. Tries for up to half a second. */
    bool overwriteTargetFileWithTemporary() const;

private:
    File temporaryFile, targetFile;
};
} // namespace basekit
