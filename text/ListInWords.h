#pragma once

#include <juce_core/juce_core.h>

/** Items as a sentence names them: "VST3", "VST3 and CLAP", "VST3, CLAP and AAX"; empty for
    none.
*/
juce::String listInWords (const juce::StringArray& items);
