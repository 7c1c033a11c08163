/*
 * Picks an unused name beside a target file, and later moves the file written there over the
 * target or deletes it.
 */
#include "core/files/TemporaryFile.h"

#include "core/numbers/Random.h"
#include "core/threads/Thread.h"

namespace basekit
{
namespace
{
constexpr int maxAttempts = 5, movePauseMs = 100, deletePauseMs = 50;

// Stops at the first success. The pause follows each failure, even the last, so a failing move
// sleeps 5 * 100 = 500 ms in all and a failing deletion 5 * 50 = 250 ms.
template <typename Operation>
bool retry (int pauseMs, Operation operation)
{
    for (int attempt = 0; attempt < maxAttempts; ++attempt, Thread::sleep (pauseMs))
        if (operation())
            return true;
    return false;
}

File freeSiblingOf (const File& target, int optionFlags)
{
    const String hiddenMark = (optionFlags & TemporaryFile::useHiddenFile) != 0 ? "." : "";
    // The random tag makes it unlikely that two objects for one target choose the same name before
    // either has created its file.
    const auto tag = String::toHexString (static_cast<std::uint32_t> (MersenneTwister64::next()));
    return target.getPathUpToLastSlash().getNonexistentChildFile (
        hiddenMark + target.getFileNameWithoutExtension() + "_temp" + tag, target.getFileExtension(),
        (optionFlags & TemporaryFile::putNumbersInBrackets) != 0);
}
} // namespace

TemporaryFile::TemporaryFile (const File& target, int optionFlags)
    : temporaryFile (freeSiblingOf (target, optionFlags)), targetFile (target)
{}

TemporaryFile::~TemporaryFile()
{
    retry (deletePauseMs, [this] { return temporaryFile.deleteFile(); });
}

bool TemporaryFile::overwriteTargetFileWithTemporary() const
{
    // With no temporary file this fails at once instead of pausing through all the attempts.
    return temporaryFile.exists() && retry (movePauseMs, [this] { return temporaryFile.moveFileTo (targetFile); });
}
} // namespace basekit
