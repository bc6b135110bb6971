/*
 * Opens the file, tries the lock and then checks that the path still leads to the locked file.
 * That check must come after locking, since the file can be replaced between the two. Destroying
 * the FileLock closes the handle.
 */
#include "FileLock.h"

FileLock::FileLock (HandlePtr h) : handle (std::move (h)) {}

std::unique_ptr<FileLock> FileLock::acquire (const juce::File& lockFile, int timeoutMs, juce::Result* whyNot, bool* busy)
{
    auto result = juce::Result::ok();
    HandlePtr opened;
    for (const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;;)
    {
        if (opened == nullptr && (opened = open (lockFile, result)) == nullptr)
            break;
        if (tryLock (*opened))
        {
            // Success leaves whyNot and busy as the caller set them.
            if (stillAtPath (*opened, lockFile))
                return std::unique_ptr<FileLock> (new FileLock (std::move (opened)));
            opened.reset();     // locked a file just replaced: the new one is the lock
            continue;
        }
        // Tested after an attempt, so a timeout of 0 still tries once.
        if (juce::Time::getMillisecondCounter() >= giveUpAt)
        {
            result = juce::Result::fail ("another installer is changing plug-ins on this machine (waited "
                                         + juce::String (timeoutMs / 1000.0, 1) + " s)");
            if (busy != nullptr)
                *busy = true;
            break;
        }
        juce::Thread::sleep (20);
    }
    if (whyNot != nullptr)
        *whyNot = result;
    return nullptr;
}
