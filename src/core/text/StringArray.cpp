#include "core/text/StringArray.h"

#include "core/text/Unicode.h"

namespace basekit
{
namespace
{
int compareStrings (const String& a, const String& b, bool ignoreCase) noexcept
{
    return ignoreCase ? a.compareIgnoreCase (b) : a.compare (b);
}
} // namespace

Array<String>::Array (const String& text, const String& breakCharacters, const String& quoteCharacters)
{
    addTokens (text, breakCharacters, quoteCharacters);
}

int Array<String>::addLines (const String& text)
{
    return addTokens (text.replace ("\r\n", "\n"), "\r\n", {});
}

int Array<String>::addTokens (const String& text, const String& breakCharacters, const String& quoteCharacters)
{
    if (text.isEmpty())
        return 0;

    const auto breaks = unicode::decode (breakCharacters.view()), quotes = unicode::decode (quoteCharacters.view());
    // `text` may be one of the elements, which move as the array grows.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const auto source = text;
    const int sizeBefore = size();
    const char* tokenStart = source.view().data();
    char32_t openQuote = 0;

    for (auto rest = source.view(); !rest.empty();)
    {
        const char* position = rest.data();
        const auto character = unicode::takeFirst (rest);
        if (openQuote != 0)
            openQuote = character == openQuote ? 0 : openQuote;
        else if (breaks.find (character) != breaks.npos)
            add (String::fromUTF8 ({ std::exchange (tokenStart, rest.data()), position }));
        else if (quotes.find (character) != quotes.npos)
            openQuote = character;
    }
    add (String::fromUTF8 (tokenStart));
    return size() - sizeBefore;
}

int Array<String>::indexOf (const String& text, bool ignoreCase, int start) const noexcept
{
    for (int i = std::max (start, 0); i < size(); ++i)
        if (compareStrings ((*this)[i], text, ignoreCase) == 0)
            return i;
    return -1;
}

String Array<String>::joinIntoString (const String& separator, int start, int numToJoin) const
{
    start = std::max (start, 0);
    const int stop = numToJoin < 0 || numToJoin > size() - start ? size() : start + numToJoin;
    if (stop - start == 1)
        return (*this)[start];

    std::string joined;
    for (int i = start; i < stop; ++i)
        joined.append (i > start ? separator.view() : "").append ((*this)[i].view());
    return String::fromUTF8 (joined);
}

void Array<String>::removeEmptyStrings (bool whitespaceToo)
{
    removeIf ([=] (const String& text) { return whitespaceToo ? !text.containsNonWhitespace() : text.isEmpty(); });
    minimiseStorage();
}

void Array<String>::trim()
{
    for (auto& text : *this)
        text = text.trim();
}

void Array<String>::sort (bool ignoreCase)
{
    std::sort (begin(), end(),
               [=] (const String& a, const String& b) { return compareStrings (a, b, ignoreCase) < 0; });
}

String StringPairArray::getValue (const String& key) const
{
    const int index = keys.indexOf (key, ignoreCase);
    return index >= 0 ? values[index] : String();
}

void StringPairArray::set (const String& key, const String& value)
{
    if (const int index = keys.indexOf (key, ignoreCase); index >= 0)
    {
        values[index] = value;
        return;
    }
    keys.add (key);
    values.add (value);
}

void StringPairArray::addArray (const StringPairArray& other)
{
    for (int i = 0; i < other.size(); ++i)
        set (other.keys[i], other.values[i]);
}
} // namespace basekit
