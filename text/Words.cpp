#include "Words.h"

#include "Catalogue.h"

#include <atomic>
#include <cstring>

namespace
{
std::atomic<Language> current { Language::english };

const char* lookUp (Language language, const char* english)
{
    const auto catalogue = catalogueOf (language);
    const auto* end = catalogue.entries + catalogue.size;
    const auto* at = std::lower_bound (catalogue.entries, end, english,
                                       [] (const CatalogueEntry& e, const char* key) { return std::strcmp (e.english, key) < 0; });
    return at != end && std::strcmp (at->english, english) == 0 ? at->translated : english;
}
} // namespace

void Words::speak (Language l)
{
    current = l;
}

Language Words::spoken()
{
    return current;
}

juce::String Words::in (Language language, const char* english)
{
    if (language == Language::pseudo)
        return pseudo (juce::String::fromUTF8 (english));
    return juce::String::fromUTF8 (lookUp (language, english));
}

juce::String Words::tr (const char* english)
{
    return in (current, english);
}

juce::String Words::tr (const char* english, const juce::StringArray& arguments)
{
    return fill (tr (english), arguments);
}

juce::String Words::fill (const juce::String& message, const juce::StringArray& arguments)
{
    // Replaced in one pass, so that an argument holding "{2}" stays as it is.
    juce::String filled;
    for (auto p = message.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '{' && juce::CharacterFunctions::isDigit (*p))
        {
            auto q = p;
            int n = 0;
            while (juce::CharacterFunctions::isDigit (*q))
                n = n * 10 + (int) (q.getAndAdvance() - '0');
            if (*q == '}' && n >= 1 && n <= arguments.size())
            {
                filled << arguments[n - 1];
                p = q + 1;
                continue;
            }
        }
        filled << juce::String::charToString (c);
    }
    return filled;
}

juce::String Words::pseudo (const juce::String& english)
{
    // Letters the carried Latin fonts hold, accented as the pseudo-locales of Windows do.
    static const juce::String plain ("aAcCeEiInNoOsSuUyYzZ"),
                              accented (juce::CharPointer_UTF8 ("\xc3\xa5\xc3\x85\xc3\xa7\xc3\x87\xc3\xa9\xc3\x89\xc3\xae\xc3\x8e\xc3\xb1\xc3\x91"
                                                                "\xc3\xb6\xc3\x96\xc5\xa1\xc5\xa0\xc3\xbc\xc3\x9c\xc3\xbd\xc3\x9d\xc5\xbe\xc5\xbd"));
    juce::String out ("[");
    for (auto p = english.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // A placeholder passes unchanged.
        if (c == '{' && juce::CharacterFunctions::isDigit (*p))
        {
            out << "{";
            while (! p.isEmpty() && *p != '}')
                out << juce::String::charToString (p.getAndAdvance());
            continue;
        }
        const auto at = plain.indexOfChar (c);
        out << juce::String::charToString (at >= 0 ? accented[at] : c);
    }
    // Two fifths longer, as German and French often are.
    const auto padding = (english.length() * 2 + 4) / 5;
    for (int i = 0; i < padding; ++i)
        out << juce::String::charToString (i % 2 == 0 ? (juce::juce_wchar) 0x00b7 : (juce::juce_wchar) '~');
    return out + "]";
}
