#pragma once

#include <juce_core/juce_core.h>

/** Text from outside (a path from the settings file, a name in an archive, a system message) on
    its way into a line of the log or of the command line's output.
*/
namespace PrintableText
{
    /** The text with every control character (C0, DEL, C1, the Unicode line and paragraph
        separators) and every bidirectional control (U+061C, U+200E, U+200F, U+202A to U+202E,
        U+2066 to U+2069) written as \uXXXX, as the JSON output writes them: a name cannot end a
        line or a log record, begin a forged one, or reorder what is shown around it, wherever
        it is printed or shown. Linear in the text's length.
    */
    juce::String escapeControls (const juce::String&);
}
