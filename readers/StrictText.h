#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

/** Text from outside, decoded strictly before anything reads it: bytes that are not exactly
    one character each way round never become a string that a later step could read past.
*/
namespace StrictText
{
    /** A character XML 1.0 allows in a document: tab, line feed, carriage return, and U+0020
        to U+10FFFF less the surrogates, U+FFFE and U+FFFF.
    */
    bool isXmlCharacter (std::uint32_t codePoint);

    /** The text as UTF-8: strict UTF-8 (a leading byte order mark dropped), or UTF-16 after
        its byte order mark. Nothing when any sequence is malformed (an overlong form, a
        surrogate, a code point above U+10FFFF, a truncated or stray byte) or any character
        is not an XML character.
    */
    std::optional<std::string> decode (const void* data, size_t size);

    /** True for strict UTF-8: no overlong form, surrogate, code point above U+10FFFF, or
        truncated or stray byte.
    */
    bool isUtf8 (const void* data, size_t size);

    /** Appends the code point's UTF-8 form; the caller has checked it is a character. */
    void appendUtf8 (std::uint32_t codePoint, std::string& out);
}
