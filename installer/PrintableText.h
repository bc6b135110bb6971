#pragma once

#include <juce_core/juce_core.h>

/** Text from outside (a path from the settings file, a name in an archive, a system message) on
    its way into a line of the log or of the command line's output.
*/
namespace PrintableText
{
    /** The text with every control character (C0, DEL, C1, and the Unicode line and paragraph
        separators) written as \uXXXX, as the JSON output writes them: a name cannot end a line
        or a log record, or begin a forged one, wherever it is printed.
    */
    juce::String escapeControls (const juce::String&);
}
