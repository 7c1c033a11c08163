#pragma once

#include "core/containers/Array.h"
#include "core/files/Result.h"
#include "core/text/String.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace basekit
{
class FileInputStream;
class FileOutputStream;

/** The absolute path of a file or folder, which need not exist. The empty File stands for no file at all.

    A failed system call gives false, 0, an empty value or a failed Result. Any thread but the audio thread.
*/
class File
{
public:
    enum SpecialLocationType : int
    {
        userHomeDirectory = 0,
        userDocumentsDirectory = 1,
        userDesktopDirectory = 2,
        userMusicDirectory = 3,
        userMoviesDirectory = 4,
        userPicturesDirectory = 5,
        userApplicationDataDirectory = 6,
        commonApplicationDataDirectory = 7,
        commonDocumentsDirectory = 8,
        tempDirectory = 9,
        currentExecutableFile = 10, ///< This and the next three are all the host's executable.
        currentApplicationFile = 11,
        invokedExecutableFile = 12,
        hostApplicationPath = 13,
        systemDirectory = 14,
        globalApplicationsDirectory = 15
    };

    /** Flags for findChildFiles(). */
    enum TypesOfFileToFind
    {
        findDirectories = 1,
        findFiles = 2,
        ignoreHiddenFiles = 4
    };

    static constexpr char separator = '/';

    File() noexcept = default;

    /** A relative path is taken from the working folder. Trailing separators are dropped. */
    explicit File (const String& path) : File (parseAbsolutePath (path)) {}

    static File parseAbsolutePath (const String& path);
    static File createFileWithoutCheckingPath (const String& path) noexcept;
    static File getCurrentWorkingDirectory();

    /** Empty for a number that is no SpecialLocationType. Nothing is created. */
    static File getSpecialLocation (int type);
    static void findFileSystemRoots (Array<File>& roots);

    static const String& getSeparatorString();
    static String addTrailingSeparator (const String& path);
    static bool isAbsolutePath (const String& path) noexcept { return path.view().starts_with (separator); }

    const String& getFullPathName() const noexcept { return fullPath; }
    juce::File toJuceFile() const { return juce::File::createFileWithoutCheckingPath (fullPath.toJuceString()); }
    bool operator== (const File& other) const noexcept { return fullPath.view() == other.fullPath.view(); }

    String getFileName() const;
    String getFileNameWithoutExtension() const;

    /** With its dot. */
    String getFileExtension() const;

    /** The parent folder. The root is its own parent. */
    File getPathUpToLastSlash() const;

    /** Resolves any "./" and "../" at the start of the path. An absolute path stands for itself. */
    File getChildFile (const String& relativePath) const;

    /** A free name in this folder: "take.wav", or else "take2.wav" or "take(2).wav", and so on. A prefix that ends
        in a digit or a bracket always gets brackets, and a number in brackets is counted on. */
    File getNonexistentChildFile (const String& prefix, const String& suffix, bool putNumbersInBrackets = true) const;

    bool exists() const;
    bool existsAsFile() const { return exists() && !isDirectory(); }
    bool isDirectory() const;
    std::int64_t getSize() const;

    std::int64_t getBytesFreeOnVolume() const;
    std::int64_t getVolumeTotalSize() const;
    bool isOnHardDisk() const;

    /** Appends what a DirectoryIterator finds, and returns how many that were. */
    int findChildFiles (Array<File>& results, int whatToLookFor, bool searchRecursively,
                        const String& wildcard = "*") const;

    /** These create missing parent folders too, and succeed if the file or folder is already there. */
    Result create() const;
    Result createDirectory() const;

    /** A folder must be empty. True if nothing is there afterwards. */
    bool deleteFile() const;

    /** Replaces the destination in one step, so that a failure loses neither file. */
    bool moveFileTo (const File& destination) const;

    /** Null if the file cannot be opened. The output stream appends. */
    std::unique_ptr<FileInputStream> createInputStream() const;
    std::unique_ptr<FileOutputStream> createOutputStream (std::size_t bufferSize = 16384) const;

    /** See String::createStringFromData(). */
    String loadFileAsString() const;

    /** Writes the text with CRLF line ends. On failure the old file stays whole. */
    bool replaceWithText (const String& text, bool asUTF16 = false, bool writeByteOrderMark = false) const;

private:
    Result createParentDirectory() const;

    String fullPath;
};
} // namespace basekit
