#pragma once

#include "app/Json.h"
#include "core/web/URL.h"

/** Collects the string members of a JSON object, which becomes the URL's body when this goes out of scope. */
class JsonPostBody
{
public:
    explicit JsonPostBody (basekit::URL& target) : url (target) {}
    JsonPostBody (const JsonPostBody&) = delete;
    JsonPostBody& operator= (const JsonPostBody&) = delete;

    ~JsonPostBody() { url = url.withPOSTData (basekit::String::fromUTF8 (unst::json::toCompactText (object))); }

    void add (const basekit::String& name, const basekit::String& value)
    {
        unst::json::addText (object, name.toRawUTF8(), value.toRawUTF8());
    }

private:
    basekit::URL& url;
    rapidjson::Document object { rapidjson::kObjectType };
};
