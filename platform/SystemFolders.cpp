/*
 * Judges by the first characters alone: "C:a" and "\a" are not relative, "a\b" is.
 */
#include "SystemFolders.h"

bool SystemFolders::isRelativeWindowsPath (const juce::String& path)
{
    const bool hasDrive = path.length() >= 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':';
    return ! hasDrive && ! path.startsWithChar ('\\') && ! path.startsWithChar ('/');
}
