/*
 * Splits text into characters and the parts that are not valid UTF-8, and builds the escaping of
 * unprintable characters on that split. PrintableText::read walks the raw bytes, asks sequenceAt
 * how long the next sequence is, and calls one callback for a character and the other for escape
 * text. escapeControls passes callbacks that append to a stream, after a quick scan that can spare
 * the copy.
 */
#include "PrintableText.h"

#include <cstring>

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

/** Drawn as nothing: Unicode's default-ignorable code points and the format characters. */
bool isInvisible (juce::juce_wchar c)
{
    const auto in = [c] (juce::juce_wchar first, juce::juce_wchar last) { return c >= first && c <= last; };
    return c == 0xad || c == 0x34f || in (0x600, 0x605) || c == 0x6dd || c == 0x70f || c == 0x8e2 || in (0x115f, 0x1160)
        || in (0x17b4, 0x17b5) || in (0x180b, 0x180f) || in (0x200b, 0x200f) || in (0x2060, 0x206f) || c == 0x3164
        || in (0xfe00, 0xfe0f) || c == 0xfeff || c == 0xffa0 || in (0xfff0, 0xfffb) || c == 0x110bd || c == 0x110cd
        || in (0x13430, 0x1343f) || in (0x1bca0, 0x1bca3) || in (0x1d173, 0x1d17a) || in (0xe0000, 0xe0fff);
}

bool mustEscape (juce::juce_wchar c)  { return isControl (c) || isBidiControl (c) || isInvisible (c); }

juce::String unitEscape (juce::uint32 c)  { return "\\u" + juce::String::toHexString ((int) c).paddedLeft ('0', 4); }

/** The length of the UTF-8 sequence that starts at p, as UTF-8 allows it (no overlong forms,
    nothing past U+10FFFF), with the surrogates (which it does not allow) told apart; 0 when
    p starts none.
*/
int sequenceAt (const juce::uint8* p, const juce::uint8* end, bool& surrogate)
{
    surrogate = false;
    const auto b = p[0];
    const auto continuation = [&] (int i, juce::uint8 low = 0x80, juce::uint8 high = 0xbf)
    {
        // The bound is tested before the byte is read, so a sequence cut off by the end of the
        // text counts as invalid.
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    if (b < 0x80)
        return 1;
    // 0xc0 and 0xc1 are left out because they could only start overlong forms of ASCII.
    if (b >= 0xc2 && b <= 0xdf)
        return continuation (1) ? 2 : 0;
    if (b >= 0xe0 && b <= 0xef)
    {
        const bool second = b == 0xe0 ? continuation (1, 0xa0) : continuation (1);
        // ED A0 80 is U+D800. The flag can be set even when the third byte is missing and 0 is
        // returned, so callers check the length first.
        surrogate = b == 0xed && second && p[1] >= 0xa0;
        return second && continuation (2) ? 3 : 0;
    }
    if (b >= 0xf0 && b <= 0xf4)
    {
        // After F0 a second byte below 0x90 would be overlong; after F4 one above 0x8f would pass
        // U+10FFFF.
        const bool second = b == 0xf0 ? continuation (1, 0x90) : b == 0xf4 ? continuation (1, 0x80, 0x8f) : continuation (1);
        return second && continuation (2) && continuation (3) ? 4 : 0;
    }
    return 0;
}
} // namespace

void PrintableText::read (const juce::String& text, const std::function<void (juce::juce_wchar)>& character,
                          const std::function<void (const juce::String&)>& outside)
{
    const auto* p = reinterpret_cast<const juce::uint8*> (text.toRawUTF8());
    const auto* end = p + std::strlen (text.toRawUTF8());     // the bytes as they are, whatever they hold
    while (p < end)
    {
        bool surrogate = false;
        const auto length = sequenceAt (p, end, surrogate);
        if (length == 0)
        {
            // Steps over one byte only, so the next may start a valid sequence: ED followed by "a"
            // gives \xed and then the character "a".
            outside ("\\x" + juce::String::toHexString ((int) *p++).paddedLeft ('0', 2));
            continue;
        }
        // Decodes through a temporary pointer, so p is moved separately, by the length already
        // checked.
        const auto c = juce::CharPointer_UTF8 (reinterpret_cast<const char*> (p)).getAndAdvance();
        p += length;
        if (surrogate)
            outside (unitEscape ((juce::uint32) c));
        else
            character (c);
    }
}

juce::String PrintableText::escapeControls (const juce::String& text)
{
    // Most text has none, and goes on as the very same string.
    auto p = text.getCharPointer();
    // Any character from 0x80 up ends the scan, even a printable one: "é" takes the longer path
    // below and comes out unchanged.
    while (! p.isEmpty() && ! mustEscape (*p) && (juce::uint32) *p < 0x80)
        ++p;
    if (p.isEmpty())
        return text;

    juce::MemoryOutputStream escaped (text.getNumBytesAsUTF8() + 16);
    read (text,
          [&escaped] (juce::juce_wchar c)
          {
              if (mustEscape (c))
                  escaped << unitEscape ((juce::uint32) c);
              else
                  escaped.appendUTF8Char (c);
          },
          [&escaped] (const juce::String& shown) { escaped << shown; });
    return escaped.toUTF8();
}
