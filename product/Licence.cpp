/*
 * Turns the embedded licence files into text to show or print, taking the default agreement where
 * a language has none of its own.
 */
#include "Licence.h"

#include "BinaryData.h"

namespace
{
juce::String textOf (const char* data, int size)
{
    auto text = juce::String::fromUTF8 (data, size);
    // A byte-order mark decodes to this one character, so dropping one character removes it whole;
    // left in, it would be the first character of the text.
    if (text.startsWithChar ((juce::juce_wchar) 0xfeff))
        text = text.substring (1);
    return text.trimCharactersAtEnd ("\n");
}
} // namespace

juce::String Licence::text()
{
    return textOf (BinaryData::licence_txt, BinaryData::licence_txtSize);
}

juce::String Licence::text (Language language)
{
    // Each language's file is embedded, empty where the maker gave none.
    const std::pair<const char*, int> given = [language]() -> std::pair<const char*, int>
    {
        // With no default label, a compiler can warn when a language is added without a case here.
        switch (language)
        {
            case Language::german:               return { BinaryData::licence_de_txt, BinaryData::licence_de_txtSize };
            case Language::french:               return { BinaryData::licence_fr_txt, BinaryData::licence_fr_txtSize };
            case Language::spanish:              return { BinaryData::licence_es_txt, BinaryData::licence_es_txtSize };
            case Language::italian:              return { BinaryData::licence_it_txt, BinaryData::licence_it_txtSize };
            case Language::brazilianPortuguese:  return { BinaryData::licence_pt_BR_txt, BinaryData::licence_pt_BR_txtSize };
            case Language::japanese:             return { BinaryData::licence_ja_txt, BinaryData::licence_ja_txtSize };
            case Language::simplifiedChinese:    return { BinaryData::licence_zh_CN_txt, BinaryData::licence_zh_CN_txtSize };
            case Language::english:
            case Language::pseudo:               break;
        }
        return { nullptr, 0 };
    }();
    // The size decides, not the pointer: an embedded file of 0 bytes and the null pair given for
    // English both lead to the default agreement.
    return given.second > 0 ? textOf (given.first, given.second) : text();
}
