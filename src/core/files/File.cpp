#include "core/files/File.h"

#include "core/files/DirectoryIterator.h"
#include "core/files/SafeReplace.h"
#include "core/streams/FileStreams.h"
#include "core/streams/MemoryOutputStream.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/System.h"

#include <filesystem>

// Paths are taken apart as bytes, since a name on disk need not be valid UTF-8.
namespace basekit
{
namespace
{
namespace fs = std::filesystem;

constexpr auto npos = std::string_view::npos;
constexpr std::string_view decimalDigits = "0123456789";

constexpr std::pair<File::SpecialLocationType, platform::Folder> specialFolders[] {
    { File::userHomeDirectory, platform::Folder::home },
    { File::userDocumentsDirectory, platform::Folder::documents },
    { File::userDesktopDirectory, platform::Folder::desktop },
    { File::userMusicDirectory, platform::Folder::music },
    { File::userMoviesDirectory, platform::Folder::videos },
    { File::userPicturesDirectory, platform::Folder::pictures },
    { File::userApplicationDataDirectory, platform::Folder::userConfiguration },
    { File::commonApplicationDataDirectory, platform::Folder::sharedApplicationData },
    { File::commonDocumentsDirectory, platform::Folder::sharedDocuments },
    { File::tempDirectory, platform::Folder::temporary },
    { File::systemDirectory, platform::Folder::system },
    { File::globalApplicationsDirectory, platform::Folder::applications },
};

File fromSystemPath (const std::string& path)
{
    return File (String::fromUTF8 (path));
}

std::string_view nameIn (std::string_view path) noexcept
{
    return path.substr (path.rfind (File::separator) + 1);
}

/** The figures of the volume that holds the path, or would hold it. */
fs::space_info volumeOf (File file)
{
    while (!file.exists() && file.getPathUpToLastSlash() != file)
        file = file.getPathUpToLastSlash();

    std::error_code error;
    const auto volume = fs::space (file.getFullPathName().view(), error);
    return error ? fs::space_info {} : volume;
}

/** How to number the names that follow a taken one. */
struct Numbering
{
    String base;
    std::int64_t number = 1;
    bool inBrackets = true;
};

Numbering numberingFor (const String& prefix, bool preferBrackets)
{
    const auto text = prefix.view();
    if (!prefix.trim().endsWithChar (')'))
        return { prefix, 1, preferBrackets || (!text.empty() && decimalDigits.find (text.back()) != npos) };

    const auto open = text.rfind ('('), close = text.rfind (')');
    if (open == npos || open == 0 || text.find_first_not_of (decimalDigits, open + 1) != close)
        return { prefix };
    return { String::fromUTF8 (text.substr (0, open)), String::fromUTF8 (text.substr (open + 1)).getIntValue() };
}
} // namespace

File File::parseAbsolutePath (const String& path)
{
    if (path.isEmpty())
        return {};
    if (!isAbsolutePath (path))
        return getCurrentWorkingDirectory().getChildFile (path);

    const auto length = std::max<std::size_t> (path.view().find_last_not_of (separator) + 1, 1);
    return createFileWithoutCheckingPath (String::fromUTF8 (path.view().substr (0, length)));
}

File File::createFileWithoutCheckingPath (const String& path) noexcept
{
    File file;
    file.fullPath = path;
    return file;
}

File File::getCurrentWorkingDirectory()
{
    std::error_code ignored;
    return fromSystemPath (fs::current_path (ignored));
}

File File::getSpecialLocation (int type)
{
    if (type >= currentExecutableFile && type <= hostApplicationPath)
        return fromSystemPath (platform::hostExecutablePath());

    for (const auto& [location, folder] : specialFolders)
        if (location == type)
            return fromSystemPath (platform::folderPath (folder));
    return {};
}

void File::findFileSystemRoots (Array<File>& roots)
{
    roots.add (File (getSeparatorString()));
}

const String& File::getSeparatorString()
{
    static const auto text = String::charToString (separator);
    return text;
}

String File::addTrailingSeparator (const String& path)
{
    return path.view().ends_with (separator) ? path : path + getSeparatorString();
}

String File::getFileName() const
{
    return String::fromUTF8 (nameIn (fullPath.view()));
}

String File::getFileNameWithoutExtension() const
{
    const auto name = nameIn (fullPath.view());
    return String::fromUTF8 (name.substr (0, name.rfind ('.')));
}

String File::getFileExtension() const
{
    const auto name = nameIn (fullPath.view());
    return String::fromUTF8 (name.substr (std::min (name.rfind ('.'), name.size())));
}

File File::getPathUpToLastSlash() const
{
    const auto length = std::max<std::size_t> (fullPath.view().rfind (separator), 1);
    return createFileWithoutCheckingPath (String::fromUTF8 (fullPath.view().substr (0, length)));
}

File File::getChildFile (const String& relativePath) const
{
    if (isAbsolutePath (relativePath))
        return File (relativePath);

    auto folder = *this;
    auto rest = relativePath.view();
    while (rest == ".." || rest.starts_with ("../") || rest.starts_with ("./"))
    {
        if (rest.starts_with (".."))
            folder = folder.getPathUpToLastSlash();
        rest = rest == ".." ? "" : rest.substr (rest.find (separator) + 1);
    }
    return File (addTrailingSeparator (folder.fullPath) + String::fromUTF8 (rest));
}

File File::getNonexistentChildFile (const String& prefix, const String& suffix, bool putNumbersInBrackets) const
{
    auto [base, number, inBrackets] = numberingFor (prefix, putNumbersInBrackets);
    auto child = getChildFile (prefix + suffix);
    while (child.exists())
    {
        const String digits (++number);
        child = getChildFile (base + (inBrackets ? "(" + digits + ")" : digits) + suffix);
    }
    return child;
}

bool File::exists() const
{
    std::error_code ignored;
    return fs::exists (fullPath.view(), ignored);
}

bool File::isDirectory() const
{
    std::error_code ignored;
    return fs::is_directory (fullPath.view(), ignored);
}

std::int64_t File::getSize() const
{
    std::error_code error;
    const auto size = fs::file_size (fullPath.view(), error);
    return error ? 0 : static_cast<std::int64_t> (size);
}

std::int64_t File::getBytesFreeOnVolume() const
{
    return static_cast<std::int64_t> (volumeOf (*this).available);
}

std::int64_t File::getVolumeTotalSize() const
{
    return static_cast<std::int64_t> (volumeOf (*this).capacity);
}

bool File::isOnHardDisk() const
{
    return fullPath.isNotEmpty() && platform::isOnLocalDisk (fullPath.toStdString());
}

int File::findChildFiles (Array<File>& results, int whatToLookFor, bool searchRecursively, const String& wildcard) const
{
    const int sizeBefore = results.size();
    for (DirectoryIterator children (*this, searchRecursively, wildcard, whatToLookFor); children.next();)
        results.add (children.getFile());
    return results.size() - sizeBefore;
}

Result File::createParentDirectory() const
{
    const auto parent = getPathUpToLastSlash();
    return parent == *this ? Result::fail ("Cannot create parent directory") : parent.createDirectory();
}

Result File::create() const
{
    if (exists())
        return Result::ok();

    const auto parent = createParentDirectory();
    return parent.failed() ? parent : FileOutputStream (*this, 0).getStatus();
}

Result File::createDirectory() const
{
    if (isDirectory())
        return Result::ok();
    if (auto parent = createParentDirectory(); parent.failed())
        return parent;

    std::error_code error;
    fs::create_directory (fullPath.view(), error);
    return Result::fromError (error);
}

bool File::deleteFile() const
{
    std::error_code error;
    fs::remove (fullPath.view(), error);
    return !error || error == std::errc::not_a_directory;
}

bool File::moveFileTo (const File& destination) const
{
    return destination == *this || !platform::moveFile (fullPath.toStdString(), destination.fullPath.toStdString());
}

std::unique_ptr<FileInputStream> File::createInputStream() const
{
    auto stream = std::make_unique<FileInputStream> (*this);
    return stream->getStatus().wasOk() ? std::move (stream) : nullptr;
}

std::unique_ptr<FileOutputStream> File::createOutputStream (std::size_t bufferSize) const
{
    auto stream = std::make_unique<FileOutputStream> (*this, bufferSize);
    return stream->getStatus().wasOk() ? std::move (stream) : nullptr;
}

String File::loadFileAsString() const
{
    return FileInputStream (*this).readEntireStreamAsString();
}

bool File::replaceWithText (const String& text, bool asUTF16, bool writeByteOrderMark) const
{
    MemoryOutputStream encoded;
    return encoded.writeText (text, asUTF16, writeByteOrderMark)
           && !miniwl::replaceFileSafely (fullPath.toStdString(), encoded.view());
}
} // namespace basekit
