#include "PassLock.h"

#include "FileTrust.h"

std::unique_ptr<FileLock> PassLock::acquire (const juce::File& makerFolder, int timeoutMs, juce::Result* whyNot, juce::String* tookBack,
                                             bool* busy)
{
    // makeFolder also checks a folder that is already there: one that users could change would
    // let them swap the lock file, or hold it.
    auto folder = FileTrust::makeFolder (makerFolder);
    juce::File movedTo;
    if (folder.failed() && tookBack != nullptr && FileTrust::takeBackFolder (makerFolder, movedTo).wasOk())
    {
        *tookBack = makerFolder.getFullPathName() + " could be changed by users other than administrators: it was moved to "
                  + movedTo.getFullPathName() + " and made anew";
        folder = juce::Result::ok();
    }
    if (folder.failed())
    {
        if (whyNot != nullptr)
            *whyNot = juce::Result::fail ("cannot use " + makerFolder.getFullPathName() + ": " + folder.getErrorMessage());
        return nullptr;
    }
    return FileLock::acquire (makerFolder.getChildFile (fileName), timeoutMs, whyNot, busy);
}
