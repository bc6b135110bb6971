#pragma once

#include "Language.h"

/** The window's words in the language it speaks.

    Each message is written in the code in English, through tr(), and that English is its key in
    the catalogues (one .po file a language in resources/languages, gettext's format, so that translators' tools open
    them), which the build checks and compiles into the executable: nothing is read at run time.
    Placeholders are {1}, {2}…, replaced after translation, so that a translation may put them
    where its grammar wants them.

    The language is chosen once, before the window is made (speak()); until then, and for the
    command line always, it is English.
*/
namespace Words
{
void speak (Language);
Language spoken();

/** The message in the language spoken, English where it is English or its catalogue lacks it. */
juce::String tr (const char* english);

/** The same, each {n} replaced by the nth argument. */
juce::String tr (const char* english, const juce::StringArray& arguments);

/** A message in a language given, whatever the window speaks. */
juce::String in (Language, const char* english);

/** Every {n} in a message replaced by the nth argument. */
juce::String fill (const juce::String& message, const juce::StringArray& arguments);

/** The pseudo-language's form of an English message: each letter accented, about 40% longer,
    in brackets, placeholders kept.
*/
juce::String pseudo (const juce::String& english);
} // namespace Words
