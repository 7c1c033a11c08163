#include "app/service/SystemInfo.h"

#include "app/Json.h"
#include "app/service/StringCodec.h"
#include "core/system/SystemStats.h"
#include "platform/System.h"

namespace ProductUtils
{
namespace
{
using basekit::File;
using basekit::String;
using basekit::SystemStats;
using unst::json::addText;

constexpr int folderNamesLimit = 512;
constexpr std::int64_t bytesPerMegabyte = 1 << 20;

std::int64_t megabytesOnHardDisks (std::int64_t (File::*measure)() const)
{
    basekit::Array<File> roots;
    File::findFileSystemRoots (roots);

    std::int64_t bytes = 0;
    for (const auto& root : roots)
        if (root.isOnHardDisk())
            bytes += (root.*measure)();

    return bytes / bytesPerMegabyte;
}

String finish (const rapidjson::Document& description, int product, bool encode)
{
    const auto text = String::fromUTF8 (unst::json::toCompactText (description));
    return encode ? StringCodec::encode (product, text) : text;
}
} // namespace

String collectHardwareInfo (int product, bool encode)
{
    rapidjson::Document info (rapidjson::kObjectType);
    auto& allocator = info.GetAllocator();

    info.AddMember ("nc", SystemStats::getNumPhysicalCpus(), allocator);
    info.AddMember ("fq", SystemStats::getCpuSpeedInMegahertz(), allocator);
    addText (info, "cv", SystemStats::getCpuVendor().toRawUTF8());
    info.AddMember ("mm", SystemStats::getMemorySizeInMegabytes(), allocator);
    info.AddMember ("42", SystemStats::hasSSE42(), allocator);
    info.AddMember ("ax", SystemStats::hasAVX(), allocator);
    info.AddMember ("a2", SystemStats::hasAVX2(), allocator);
    info.AddMember ("dm", megabytesOnHardDisks (&File::getVolumeTotalSize), allocator);
    info.AddMember ("fm", megabytesOnHardDisks (&File::getBytesFreeOnVolume), allocator);
    return finish (info, product, encode);
}

String collectSoftwareInfo (int product, bool encode)
{
    rapidjson::Document info (rapidjson::kObjectType);
    auto& allocator = info.GetAllocator();

    rapidjson::Value folders (rapidjson::kArrayType);
    for (const auto& name : listFolderNames (File (String::fromUTF8 (platform::modulePath())).getPathUpToLastSlash()))
        folders.PushBack (rapidjson::Value (name.toRawUTF8(), allocator), allocator);

    info.AddMember ("os", SystemStats::getOSVersion(), allocator);
    addText (info, "lc", (SystemStats::getUserLanguage() + "_" + SystemStats::getUserRegion()).toRawUTF8());
    info.AddMember ("si", folders, allocator);
    addText (info, "ht",
             File::getSpecialLocation (File::hostApplicationPath).getFileNameWithoutExtension().toRawUTF8());
    return finish (info, product, encode);
}

basekit::StringArray listFolderNames (const File& folder)
{
    basekit::Array<File> children;
    folder.findChildFiles (children, File::findDirectories | File::ignoreHiddenFiles, false);

    basekit::StringArray names;
    int totalLength = 0;

    for (const auto& child : children)
    {
        if (const auto name = child.getFileNameWithoutExtension(); totalLength + name.length() < folderNamesLimit)
        {
            names.add (name);
            totalLength += name.length();
        }
    }

    return names;
}
} // namespace ProductUtils
