#include "PassLock.h"

#include "FileTrust.h"

std::unique_ptr<FileLock> PassLock::acquire (const juce::File& makerFolder, int timeoutMs)
{
    if (! makerFolder.isDirectory() && ! FileTrust::createAdministratorsFolder (makerFolder) && ! makerFolder.isDirectory())
        return nullptr;
    return FileLock::acquire (makerFolder.getChildFile (fileName), timeoutMs);
}
