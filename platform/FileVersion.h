#pragma once

#include <juce_core/juce_core.h>

/** The file version of a library's version resource as four dotted numbers (major, minor,
    build, revision), or the empty string when the file has none or cannot be read. On Windows
    this asks the system (GetFileVersionInfoW, VerQueryValueW on the root block); elsewhere
    PeVersionReader reads the resource from the file.
*/
juce::String fileVersion (const juce::File&);
