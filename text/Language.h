#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/** A language the window speaks. The command line, its JSON and the log speak English whatever
    the window does: scripts parse them and support reads them.
*/
enum class Language
{
    english,
    german,
    french,
    spanish,
    italian,
    brazilianPortuguese,
    japanese,
    simplifiedChinese,
    pseudo      // every message lengthened and accented: shows what nothing translates and what does not fit
};

namespace Languages
{
/** Every language a catalogue is carried for, English first; not the pseudo-language. */
const std::array<Language, 8>& carried();

/** The code --language takes for it: "en", "de", "fr", "es", "it", "pt-BR", "ja", "zh-CN" or "qps-ploc". */
const char* codeOf (Language);

/** The language a code chooses, as a user types it or a system gives it ("de", "de-AT",
    "de_DE.UTF-8", "C"): a language and country fall back to the language, Portuguese of any
    country to Brazilian, and Chinese only when written in simplified characters (zh-TW, zh-HK
    and zh-Hant match none, as no traditional Chinese is carried). None when no carried
    language matches.
*/
std::optional<Language> fromCode (const juce::String& code);

/** The first of a system's display languages, most preferred first, that chooses one; English
    when none does.
*/
Language firstOf (const juce::StringArray& codes);
} // namespace Languages
