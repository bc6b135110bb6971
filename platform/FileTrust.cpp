/*
 * Renames an untrusted folder aside and puts a new one in its place, using the platform's own
 * checks.
 */
#include "FileTrust.h"

#include "FileSystem.h"
#include "SystemError.h"

juce::Result FileTrust::takeBackFolder (const juce::File& folder, juce::File& movedTo)
{
    if (! FileSystem::pathExists (folder) || checkFolder (folder).wasOk())
        return juce::Result::fail (folder.getFullPathName() + " needs no taking back");
    // Only where nobody else can put it back or swap the new one meanwhile.
    if (const auto above = checkKeepsChildrenInPlace (folder.getParentDirectory()); above.failed())
        return above;

    // Set before the move, so movedTo holds a name even when the move then fails.
    movedTo = folder.getSiblingFile (folder.getFileName() + ".untrusted-"
                                     + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    if (! FileSystem::moveWithoutReplacing (folder, movedTo))
        return SystemError::lastError ("move aside", folder);
    return makeFolder (folder);
}
