#pragma once

#include <juce_core/juce_core.h>

/** The running program's own file, mapped read-only for as long as this object lives: the file
    the system started, never another put at its path since. On Linux it is opened through
    /proc/self/exe. On Windows it is opened so that no one can change, rename or replace it
    while it is open, and then checked to be the file the system mapped as the program's image.
*/
class OwnExecutable
{
public:
    /** Maps the file; null when it cannot, and result then says why. */
    static std::unique_ptr<OwnExecutable> map (juce::Result& result);

    ~OwnExecutable();

    const juce::uint8* data() const   { return bytes; }
    juce::uint64 size() const         { return length; }

private:
    OwnExecutable() = default;

    const juce::uint8* bytes = nullptr;
    juce::uint64 length = 0;
   #if JUCE_WINDOWS
    void* file = nullptr;
    void* mapping = nullptr;
   #endif

    JUCE_DECLARE_NON_COPYABLE (OwnExecutable)
};
