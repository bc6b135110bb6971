/*
 * Pulls the attributes off the root element of an XML text by moving one cursor through it.
 * rootAttributes drives a Reader in a fixed order: leading comments and instructions, the root's
 * opening tag, its content unless the tag closes itself, then trailing comments up to the last
 * byte. The Reader's methods share the cursor, and each starts where the one before stopped, so a
 * changed order changes what is accepted. A failed step leaves the cursor where it gave up, and
 * rootAttributes then returns nothing rather than a partial map.
 */
#include "SettingsDocument.h"

#include "StrictText.h"

namespace
{
using Attributes = std::map<juce::String, juce::String>;

/** A cursor over UTF-8 bytes; every syntax character of XML is ASCII. */
class Reader
{
public:
    explicit Reader (const std::string& t) : text (t) {}

    bool atEnd() const                    { return at >= text.size(); }
    // The cursor may equal the text's size, where compare sees an empty rest and gives no match; a
    // cursor beyond it would make compare throw.
    bool startsWith (const char* s) const { return text.compare (at, std::strlen (s), s) == 0; }
    char next() const                     { return atEnd() ? '\0' : text[at]; }

    void skipSpace()
    {
        while (! atEnd() && (next() == ' ' || next() == '\t' || next() == '\r' || next() == '\n'))
            ++at;
    }

    /** Moves past the next occurrence of end; false when there is none. */
    bool skipPast (const char* end)
    {
        const auto found = text.find (end, at);
        if (found == std::string::npos)
            return false;
        at = found + std::strlen (end);
        return true;
    }

    /** Moves past a comment, a processing instruction or, where allowed, a CDATA section that
        starts here. Nothing when none does; false when it never ends.
    */
    std::optional<bool> skipSection (bool cdataAllowed)
    {
        // The CDATA pair is recognised by its closing mark, so outside the root "<![CDATA[" falls
        // through to nullopt and rootAttributes refuses it.
        for (const auto& [open, close] : { std::pair { "<!--", "-->" }, std::pair { "<?", "?>" }, std::pair { "<![CDATA[", "]]>" } })
            if (startsWith (open) && (cdataAllowed || std::strcmp (close, "]]>") != 0))
                return skipPast (close);
        return std::nullopt;
    }

    /** Comments and processing instructions (the declaration among them), with the space around. */
    bool skipMisc()
    {
        for (skipSpace();; skipSpace())
            if (const auto skipped = skipSection (false); ! skipped.has_value() || ! *skipped)
                return ! skipped.has_value();
    }

    juce::String readName()
    {
        const auto start = at;
        // strchr also matches the terminating zero of its list, so a zero byte ends a name too.
        while (! atEnd() && std::strchr (" \t\r\n=/<>\"'&", next()) == nullptr)
            ++at;
        const auto name = text.substr (start, at - start);
        const bool startsWell = ! name.empty() && std::strchr ("-.0123456789", name[0]) == nullptr;
        return startsWell ? juce::String::fromUTF8 (name.data(), (int) name.size()) : juce::String();
    }

    /** A quoted attribute value with its references resolved; false when it is malformed. */
    bool readValue (juce::String& value)
    {
        const char quote = next();
        if (quote != '"' && quote != '\'')
            return false;
        ++at;

        std::string raw;
        for (; ! atEnd() && next() != quote; ++at)
        {
            if (next() == '<')
                return false;
            if (next() != '&')
            {
                raw += next();
                continue;
            }
            const auto end = text.find (';', at);
            if (end == std::string::npos || end - at > 12)
                return false;
            const auto reference = text.substr (at + 1, end - at - 1);
            // Lands on the semicolon, which the loop's own step then passes.
            at = end;
            if (! appendReference (reference, raw))
                return false;
        }
        if (atEnd())
            return false;
        ++at;
        // Converted once the value is complete, because the loop adds single bytes and a character
        // may span several.
        value = juce::String::fromUTF8 (raw.data(), (int) raw.size());
        return true;
    }

    /** An opening tag from its '<': its name, its attributes unless null, and whether it closes itself. */
    bool readTag (juce::String& name, Attributes* attributes, bool& closesItself)
    {
        // Steps over the '<' that both callers have already found at the cursor.
        ++at;
        name = readName();
        if (name.isEmpty())
            return false;

        for (;;)
        {
            // Remembered to tell whether any space was skipped: in a="1"b="2" the cursor has not
            // moved when b is reached, so the tag is refused.
            const auto before = at;
            skipSpace();
            if (startsWith ("/>") || startsWith (">"))
            {
                closesItself = startsWith ("/>");
                at += closesItself ? 2 : 1;
                return true;
            }
            if (at == before)
                return false;     // attributes are set apart by space

            const auto attribute = readName();
            juce::String value;
            skipSpace();
            if (attribute.isEmpty() || next() != '=')
                return false;
            ++at;
            skipSpace();
            if (! readValue (value))
                return false;
            if (attributes != nullptr && ! attributes->emplace (attribute, value).second)
                return false;     // the same attribute twice
        }
    }

    /** The root's content and its closing tag, each element's end matched on an explicit stack. */
    bool readContent (const juce::String& rootName)
    {
        // Starts with the root, whose opening tag is already read, so the loop ends at the root's
        // own closing tag.
        std::vector<juce::String> open { rootName };
        while (! open.empty())
        {
            if (! skipPast ("<"))
                return false;
            // Back onto the '<', since the tests below match from it.
            --at;

            // Must come before the "<!" test, which comments and CDATA sections would also match.
            if (const auto skipped = skipSection (true); skipped.has_value())
            {
                if (! *skipped)
                    return false;
            }
            else if (startsWith ("</"))
            {
                at += 2;
                const auto name = readName();
                skipSpace();
                // For <a><b></a> the stack holds a, b when the name a arrives; it differs from b,
                // so the text is refused.
                if (name != open.back() || next() != '>')
                    return false;
                ++at;
                open.pop_back();
            }
            else if (startsWith ("<!"))
            {
                return false;
            }
            else
            {
                juce::String name;
                bool closesItself = false;
                if (! readTag (name, nullptr, closesItself))
                    return false;
                if (! closesItself)
                    open.push_back (name);
            }
        }
        return true;
    }

private:
    static bool appendReference (const std::string& reference, std::string& out)
    {
        static const std::map<std::string, char> predefined { { "lt", '<' }, { "gt", '>' }, { "amp", '&' },
                                                              { "quot", '"' }, { "apos", '\'' } };
        if (const auto found = predefined.find (reference); found != predefined.end())
        {
            out += found->second;
            return true;
        }

        if (reference.size() < 2 || reference[0] != '#')
            return false;
        const bool hex = reference[1] == 'x';
        const auto digits = reference.substr (hex ? 2 : 1);
        // Refuses "#x", which has no digits, and "#X41", because its capital X is left among the
        // decimal digits.
        if (digits.empty() || digits.find_first_not_of (hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
            return false;

        // Read with a bound on both builds: past U+10FFFF the value is refused, not wrapped.
        std::uint32_t code = 0;
        for (const char digit : digits)
        {
            // The value is at most 0x10ffff before each step, so the product fits in 32 bits.
            // "#233" gives 2, 23, then 233, which is U+00E9.
            code = code * (hex ? 16u : 10u) + (std::uint32_t) juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) digit);
            if (code > 0x10ffff)
                return false;
        }
        if (! StrictText::isXmlCharacter (code))
            return false;
        StrictText::appendUtf8 (code, out);
        return true;
    }

    const std::string& text;
    size_t at = 0;
};
} // namespace

std::optional<Attributes> SettingsDocument::rootAttributes (const std::string& text)
{
    Reader reader (text);
    // An empty text fails at the '<' test. Comments are already passed, so a remaining "<!" is a
    // document type declaration or the like.
    if (! reader.skipMisc() || ! reader.startsWith ("<") || reader.startsWith ("<!"))
        return std::nullopt;

    juce::String rootName;
    Attributes attributes;
    bool closesItself = false;
    if (! reader.readTag (rootName, &attributes, closesItself) || (! closesItself && ! reader.readContent (rootName)))
        return std::nullopt;

    // A second root element or loose text after the first leaves the cursor short of the end.
    if (! reader.skipMisc() || ! reader.atEnd())
        return std::nullopt;
    return attributes;
}
