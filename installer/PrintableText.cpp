#include "PrintableText.h"

namespace
{
bool isControl (juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029;
}

bool isBidiControl (juce::juce_wchar c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

bool mustEscape (juce::juce_wchar c)  { return isControl (c) || isBidiControl (c); }
} // namespace

juce::String PrintableText::escapeControls (const juce::String& text)
{
    // Most text has none, and goes on as the very same string.
    auto p = text.getCharPointer();
    while (! p.isEmpty() && ! mustEscape (*p))
        ++p;
    if (p.isEmpty())
        return text;

    // An escape takes more bytes than the character it replaces, so this is only a starting size.
    juce::MemoryOutputStream escaped (text.getNumBytesAsUTF8() + 16);
    for (p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (mustEscape (c))
            escaped << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            escaped.appendUTF8Char (c);
    }
    return escaped.toUTF8();
}
