/*
 * Wraps RapidJSON so that lookups can be chained without checking each step: a failed parse, a
 * missing member and a non-object all come out as null, which in turn reads as empty text.
 */
#include "app/Json.h"

#include "core/text/UntrustedText.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace unst::json
{
rapidjson::Document parse (const char* utf8)
{
    // The default parser recurses, so a file or a reply could overflow the stack.
    rapidjson::Document document;
    if (document.Parse<rapidjson::kParseIterativeFlag> (utf8).HasParseError())
        document.SetNull();

    return document;
}

bool hasMember (const rapidjson::Value& object, const char* name)
{
    return object.IsObject() && object.HasMember (name);
}

const rapidjson::Value& member (const rapidjson::Value& object, const char* name)
{
    // Static, because the function returns a reference, which must outlive the call.
    static const rapidjson::Value null;
    return hasMember (object, name) ? object[name] : null;
}

juce::String toText (const rapidjson::Value& value)
{
    return basekit::readUntrustedText (value.IsString() ? value.GetString() : "");
}

void addText (rapidjson::Document& object, const char* name, const char* utf8)
{
    auto& allocator = object.GetAllocator();
    // AddMember does not look for an existing name, so a name added twice is written twice.
    object.AddMember (rapidjson::Value (name, allocator), rapidjson::Value (utf8, allocator), allocator);
}

std::string toCompactText (const rapidjson::Value& value)
{
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer (text);
    value.Accept (writer);
    return { text.GetString(), text.GetSize() };
}
} // namespace unst::json
