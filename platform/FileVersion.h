#pragma once

#include <juce_core/juce_core.h>

/** The file version of a library's version resource as four dotted numbers (major, minor,
    build, revision), or the empty string when the file has none or cannot be read. On Windows
    this asks the system (GetFileVersionInfoW, VerQueryValueW on the root block); elsewhere
    PeVersionReader reads the resource from the file, which is opened only when it is a regular
    file itself: not a link at its path, a pipe or a device, none of which is ever waited on.
*/
juce::String fileVersion (const juce::File&);
