#pragma once

#include <juce_core/juce_core.h>

/** The system's reasons for a failed file operation, in words a user can act on. The kinds a
    user can do something about (a full disk, denied access, a file held by another program, a
    file where a folder belongs) are told apart; anything else keeps the system's own text.
*/
namespace SystemError
{
    /** What the calling thread's last error (errno, GetLastError) says about doing something to
        path; doing is a verb phrase such as "write" or "rename". Call it straight after the
        failed call, before anything else can change that error.
    */
    juce::Result lastError (const juce::String& doing, const juce::File& path);

    /** The words for one error code of the system's (errno on Linux, a Win32 code on Windows). */
    juce::Result describe (int code, const juce::String& doing, const juce::File& path);

    /** The common words, whichever system said it. */
    juce::String diskFull (const juce::File& path);
    juce::String accessDenied (const juce::File& path);
    juce::String inUse (const juce::File& path);
    juce::String fileWhereFolderBelongs (const juce::File& path);

    /** Why a folder or file that others could change is not used. */
    juce::String othersCanChange (const juce::String& path);
}
