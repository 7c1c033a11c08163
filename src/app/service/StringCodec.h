#pragma once

#include "core/text/String.h"

/** Turns text into the hexadecimal code that the web service expects, and back, with the product's keys from
    `ProductUtils::ServiceSettings`. Any thread but the audio thread.

    The keys are far too small to hide anything: only HTTPS protects a report. One text in as many as the modulus
    does not decode to itself.
*/
struct StringCodec
{
    /** Empty only if there is no usable key. */
    static basekit::String encode (int productIndex, const basekit::String& text);

    /** Empty if there is no usable key, or the code is empty or zero. */
    static basekit::String decode (int productIndex, const basekit::String& code);

    static bool canEncode (int productIndex) { return encode (productIndex, {}).isNotEmpty(); }
};
