#pragma once

#include <juce_core/juce_core.h>

/** The user's display languages as the system gives them, most preferred first, as codes
    Languages::fromCode reads: on Windows the user's preferred UI languages, then the user's
    default UI language; natively the first of LC_ALL, LC_MESSAGES and LANG that is set.
*/
juce::StringArray displayLanguages();
