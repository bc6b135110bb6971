#include "DisplayLanguage.h"

#include <cstdlib>

juce::StringArray displayLanguages()
{
    // As the C library chooses the language of messages: the first of these that is set.
    for (const auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const auto* value = std::getenv (name); value != nullptr && *value != 0)
            return { juce::String::fromUTF8 (value) };
    return {};
}
