#include "app/service/StringCodec.h"

#include "app/service/ServiceSettings.h"
#include "core/numbers/BigInteger.h"

namespace
{
constexpr int hexadecimal = 16;

// One of these at each end keeps the number above zero, whatever the text.
constexpr char frameByte = 'a';
} // namespace

basekit::String StringCodec::encode (int productIndex, const basekit::String& text)
{
    const auto framed = frameByte + text.toStdString() + frameByte;
    basekit::BigInteger number;
    number.loadFromMemoryBlock ({ framed.data(), framed.size() });

    const basekit::RSAKey key (ProductUtils::ServiceSettings::forProduct (productIndex).encodingKey);
    return key.applyToValue (number) ? number.toString (hexadecimal) : basekit::String();
}

basekit::String StringCodec::decode (int productIndex, const basekit::String& code)
{
    basekit::BigInteger number;
    number.parseString (code, hexadecimal);

    const basekit::RSAKey key (ProductUtils::ServiceSettings::forProduct (productIndex).decodingKey);
    if (!key.applyToValue (number))
        return {};

    const auto framed = number.toMemoryBlock();
    return framed.getSize() > 2 ? basekit::String::fromUTF8 (framed.view().substr (1, framed.getSize() - 2))
                                : basekit::String();
}
