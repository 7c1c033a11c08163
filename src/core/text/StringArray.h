#pragma once

#include "core/containers/Array.h"
#include "core/text/String.h"

namespace basekit
{
/** A list of strings, with splitting and joining. Ignoring case folds ASCII letters only. */
template <>
class Array<String> : public details::ArrayBase<String, DummyCriticalSection>
{
public:
    using ArrayBase::ArrayBase;

    Array() = default;
    Array (const String& text, const String& breakCharacters, const String& quoteCharacters);

    /** Splits at "\n", "\r\n" and "\r". A break at the very end adds an empty line. Returns the number added. */
    int addLines (const String& text);

    /** Splits at each break character outside quotes. Quote marks and empty tokens are kept. Returns the number
        added. */
    int addTokens (const String& text, const String& breakCharacters, const String& quoteCharacters);

    /** -1 when absent. */
    int indexOf (const String& text, bool ignoreCase = false, int start = 0) const noexcept;

    /** A negative count reaches to the end. */
    String joinIntoString (const String& separator, int start = 0, int numToJoin = -1) const;

    void removeEmptyStrings (bool whitespaceToo = true);
    void trim();
    void sort (bool ignoreCase);
};

using StringArray = Array<String>;

/** Keys with values, in the order in which they were first set. */
class StringPairArray
{
public:
    explicit StringPairArray (bool ignoreKeyCase = true) noexcept : ignoreCase (ignoreKeyCase) {}

    /** Empty when the key is absent. */
    String getValue (const String& key) const;
    bool containsKey (const String& key) const noexcept { return keys.indexOf (key, ignoreCase) >= 0; }

    void set (const String& key, const String& value);
    void addArray (const StringPairArray& other);

    int size() const noexcept { return keys.size(); }
    const StringArray& getAllKeys() const noexcept { return keys; }
    const StringArray& getAllValues() const noexcept { return values; }

private:
    StringArray keys, values;
    bool ignoreCase;
};
} // namespace basekit
