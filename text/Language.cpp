/*
 * One table pairs each language with its code, and the lookups in both directions read it.
 * Languages::fromCode normalises what it is given, settles the special cases first and only then
 * compares the main subtag with the table; firstOf runs it over a list until a code matches.
 */
#include "Language.h"

namespace
{
struct Known
{
    Language language;
    const char* code;
};

// The order matters: carried() copies all entries but the last, and knownOf falls back on the
// first.
constexpr Known known[] = {
    { Language::english,             "en" },
    { Language::german,              "de" },
    { Language::french,              "fr" },
    { Language::spanish,             "es" },
    { Language::italian,             "it" },
    { Language::brazilianPortuguese, "pt-BR" },
    { Language::japanese,            "ja" },
    { Language::simplifiedChinese,   "zh-CN" },
    { Language::pseudo,              "qps-ploc" },
};

const Known& knownOf (Language l)
{
    for (const auto& k : known)
        if (k.language == l)
            return k;
    jassertfalse;
    return known[0];
}
} // namespace

const std::array<Language, 8>& Languages::carried()
{
    // The known ones but the pseudo-language, which is last.
    static const auto all = []
    {
        // Ties the table's length to the array's: a tenth entry stops the build here until both
        // numbers are changed.
        static_assert (std::size (known) == 9);
        std::array<Language, 8> languages {};
        for (size_t i = 0; i < languages.size(); ++i)
            languages[i] = known[i].language;
        return languages;
    }();
    return all;
}

const char* Languages::codeOf (Language l)
{
    return knownOf (l).code;
}

std::optional<Language> Languages::fromCode (const juce::String& given)
{
    // "de_DE.UTF-8@euro" is "de-DE"; subtags compared without case.
    const auto code = given.upToFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf ("@", false, false)
                          .replaceCharacter ('_', '-').trim().toLowerCase();
    if (code == "c" || code == "posix")
        return Language::english;
    // Matched whole, before the split, since the loop at the end skips the pseudo-language.
    if (code == "qps-ploc")
        return Language::pseudo;
    auto subtags = juce::StringArray::fromTokens (code, "-", {});
    const auto language = subtags[0];
    subtags.remove (0);
    if (language == "zh")
    {
        // The script, where given, decides; else the countries that write traditional characters.
        if (subtags.contains ("hans"))
            return Language::simplifiedChinese;
        // "zh-HK" ends here with none, while "zh-Hans-HK" has already returned above and a bare
        // "zh" passes through to simplified.
        for (const auto& tag : subtags)
            if (tag == "hant" || tag == "tw" || tag == "hk" || tag == "mo")
                return std::nullopt;
        return Language::simplifiedChinese;
    }
    if (language == "pt")
        return Language::brazilianPortuguese;
    // Only the main subtag is compared, so "de-at" matches "de".
    for (const auto& k : known)
        if (k.language != Language::pseudo && language == juce::String (k.code).upToFirstOccurrenceOf ("-", false, false))
            return k.language;
    return std::nullopt;
}

Language Languages::firstOf (const juce::StringArray& codes)
{
    for (const auto& code : codes)
        if (const auto language = fromCode (code))
            return *language;
    return Language::english;
}
