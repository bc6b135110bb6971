#pragma once

#include <juce_core/juce_core.h>

/** The command line's JSON: arrays of objects whose values are strings, booleans, whole numbers,
    null, or arrays and objects of those, written on one line; each top-level object's members
    one to a line, as the framework's writer lays them out. Every string is written so
    that any JSON parser reads it back as it was: quotes and backslashes escaped, and every other
    character outside printable ASCII (controls, separators, bidirectional controls, letters
    beyond ASCII) as \uXXXX, in UTF-16 pairs beyond the first plane. Linear in the text's length.
*/
namespace JsonText
{
    juce::String write (const juce::Array<juce::var>& objects);

    /** The text, or null for none: an unknown version, say. */
    inline juce::var orNull (const juce::String& text)  { return text.isEmpty() ? juce::var() : juce::var (text); }
}
