#include "PassLock.h"

#include "FileTrust.h"

std::unique_ptr<FileLock> PassLock::acquire (const juce::File& makerFolder, int timeoutMs, juce::Result* whyNot)
{
    // makeFolder also checks a folder that is already there: one that users could change would
    // let them swap the lock file, or hold it.
    if (const auto folder = FileTrust::makeFolder (makerFolder); folder.failed())
    {
        if (whyNot != nullptr)
            *whyNot = juce::Result::fail ("cannot use " + makerFolder.getFullPathName() + ": " + folder.getErrorMessage());
        return nullptr;
    }
    return FileLock::acquire (makerFolder.getChildFile (fileName), timeoutMs, whyNot);
}
