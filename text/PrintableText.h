#pragma once

#include <juce_core/juce_core.h>

/** Text from outside (a path from the settings file, a name in an archive, a system message) on
    its way into a line of the log or of the command line's output.
*/
namespace PrintableText
{
    /** The text with every control character (C0, DEL, C1, the Unicode line and paragraph
        separators), every bidirectional control (U+061C, U+200E, U+200F, U+202A to U+202E,
        U+2066 to U+2069) and every character that is drawn as nothing (the default-ignorable
        and format characters: U+00AD, U+115F, U+200B to U+200F, U+2060 to U+206F, U+FEFF and
        the like) written as \uXXXX, as the JSON output writes them; a surrogate on its own (as
        a UTF-16 name from the system may carry) also as \uXXXX, and each byte that is not
        UTF-8 (as a Linux file name may hold) as \xHH. A name cannot end a line or a log record,
        begin a forged one, reorder or hide what is shown around it, or make the text invalid,
        wherever it is printed or shown. Linear in the text's length.
    */
    juce::String escapeControls (const juce::String&);

    /** Reads the text's UTF-8 as it is, strictly: each whole character goes to character; a
        lone surrogate and each byte of no character go to outside, as the escape that
        escapeControls writes for them.
    */
    void read (const juce::String&, const std::function<void (juce::juce_wchar)>& character,
               const std::function<void (const juce::String& escaped)>& outside);
}
