/*
 * Turns raw bytes into checked UTF-8 and tests or encodes single characters. decode picks a path
 * by the leading byte order mark: UTF-16 goes unit by unit through fromUtf16 and is re-encoded
 * with appendUtf8, while other input goes through readUtf8, which copies each sequence once it has
 * passed. isUtf8 runs the same readUtf8 without output and without the XML rule. A failure gives
 * up the text as a whole; nothing is replaced or skipped.
 */
#include "StrictText.h"

namespace
{
bool isSurrogate (std::uint32_t c)  { return c >= 0xd800 && c <= 0xdfff; }

/** Strict UTF-8, and with xmlOnly every character an XML character; copied to out unless null. */
bool readUtf8 (const unsigned char* p, const unsigned char* end, bool xmlOnly, std::string* out)
{
    while (p < end)
    {
        const auto lead = *p;
        int length = 0;
        std::uint32_t c = 0, least = 0;
        // least is the smallest value that needs this length. E0 80 AF decodes to 0x2F, under
        // 0x800, so it is refused as overlong.
        if (lead < 0x80)                { length = 1; c = lead; }
        else if (lead >= 0xc2 && lead <= 0xdf)  { length = 2; c = lead & 0x1fu; least = 0x80; }
        else if (lead >= 0xe0 && lead <= 0xef)  { length = 3; c = lead & 0x0fu; least = 0x800; }
        else if (lead >= 0xf0 && lead <= 0xf4)  { length = 4; c = lead & 0x07u; least = 0x10000; }
        else
            return false;     // a stray continuation byte, C0, C1 or above F4

        // Has to precede the loop, which reads up to p[length - 1].
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i)
        {
            if ((p[i] & 0xc0) != 0x80)
                return false;
            c = (c << 6) | (p[i] & 0x3fu);
        }
        if (c < least || c > 0x10ffff || isSurrogate (c) || (xmlOnly && ! StrictText::isXmlCharacter (c)))
            return false;     // overlong, out of range, a surrogate or no XML character
        if (out != nullptr)
            out->append (reinterpret_cast<const char*> (p), (size_t) length);
        p += length;
    }
    return true;
}

std::optional<std::string> fromUtf16 (const unsigned char* p, const unsigned char* end, bool bigEndian)
{
    if ((end - p) % 2 != 0)
        return std::nullopt;
    const auto unit = [bigEndian] (const unsigned char* q) -> std::uint32_t
    {
        return bigEndian ? (std::uint32_t) ((q[0] << 8) | q[1]) : (std::uint32_t) ((q[1] << 8) | q[0]);
    };

    std::string out;
    while (p < end)
    {
        auto c = unit (p);
        p += 2;
        if (c >= 0xdc00 && c <= 0xdfff)
            return std::nullopt;     // a low surrogate on its own
        if (c >= 0xd800 && c <= 0xdbff)
        {
            if (end - p < 2 || unit (p) < 0xdc00 || unit (p) > 0xdfff)
                return std::nullopt;
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
            // U+1F600.
            c = 0x10000 + ((c - 0xd800) << 10) + (unit (p) - 0xdc00);
            p += 2;
        }
        if (! StrictText::isXmlCharacter (c))
            return std::nullopt;
        StrictText::appendUtf8 (c, out);
    }
    return out;
}
} // namespace

bool StrictText::isXmlCharacter (std::uint32_t c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0x10ffff && ! isSurrogate (c) && c != 0xfffe && c != 0xffff);
}

std::optional<std::string> StrictText::decode (const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*> (data);
    const auto* end = p + size;
    if (size >= 2 && ((p[0] == 0xff && p[1] == 0xfe) || (p[0] == 0xfe && p[1] == 0xff)))
        return fromUtf16 (p + 2, end, p[0] == 0xfe);
    if (size >= 3 && p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf)
        p += 3;
    std::string out;
    // Accepted UTF-8 is copied byte for byte, so this is the exact final length.
    out.reserve ((size_t) (end - p));
    return readUtf8 (p, end, true, &out) ? std::optional<std::string> (std::move (out)) : std::nullopt;
}

bool StrictText::isUtf8 (const void* data, size_t size)
{
    // A leading byte order mark counts as an ordinary character here, where decode would drop it.
    const auto* p = static_cast<const unsigned char*> (data);
    return readUtf8 (p, p + size, false, nullptr);
}

void StrictText::appendUtf8 (std::uint32_t c, std::string& out)
{
    if (c < 0x80)
    {
        out += (char) c;
        return;
    }
    // U+00E9 gives C3 here and A9 from the last line, which the three longer forms share.
    if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
    }
    out += (char) (0x80 | (c & 0x3f));
}
