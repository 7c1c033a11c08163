#include "core/files/AppData.h"

namespace basekit
{
File appDataFile (int productNumber, const String& name)
{
    const auto root = File::getSpecialLocation (File::userApplicationDataDirectory);
    if (productNumber != marnivaultProductNumber || root == File())
        return {};
    return root.getChildFile ("Lindqvarnsoft").getChildFile ("Marnivault").getChildFile (name);
}

String readAppDataTextFile (int productNumber, const String& name, const String& defaultText)
{
    const auto file = appDataFile (productNumber, name);
    if (!file.existsAsFile())
        writeAppDataTextFile (productNumber, name, defaultText);
    return file.loadFileAsString();
}

bool writeAppDataTextFile (int productNumber, const String& name, const String& text,
                           const std::function<void()>& onFailure)
{
    const auto file = appDataFile (productNumber, name);
    const bool written = file.getPathUpToLastSlash().createDirectory().wasOk() && file.replaceWithText (text);
    if (!written && onFailure)
        onFailure();
    return written;
}
} // namespace basekit
