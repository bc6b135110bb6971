#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

/** Reads the one thing the settings file carries, the attributes of its outermost element,
    from text that anyone may have written. It takes well-formed XML as the framework's writer
    and a hand edit make it: a declaration, comments, processing instructions, and content
    (elements, text, CDATA) that it checks for balance but otherwise ignores. Everything else is
    refused, a document type declaration above all, since its entities are a known way to make
    a parser run out of memory or stack. It never recurses and reads each byte a bounded number
    of times, whatever the text holds.
*/
namespace SettingsDocument
{
    /** The outermost element's attributes by exact name, with the five predefined and the
        numeric character references resolved; nothing when the text is not such a document
        or a reference names no XML character. The text is UTF-8 that StrictText::decode
        has already checked.
    */
    std::optional<std::map<juce::String, juce::String>> rootAttributes (const std::string& text);
}
