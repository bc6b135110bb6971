#include "FileLock.h"

FileLock::FileLock (HandlePtr h) : handle (std::move (h)) {}

FileLock::Attempt FileLock::acquire (const juce::File& lockFile, juce::uint32 giveUpAt)
{
    auto whyNot = juce::Result::ok();
    HandlePtr opened;
    for (;;)
    {
        if (opened == nullptr && (opened = open (lockFile, whyNot)) == nullptr)
            return { nullptr, Attempt::Refusal::cannotOpen, whyNot.getErrorMessage() };
        if (tryLock (*opened))
        {
            if (stillAtPath (*opened, lockFile))
                return { std::unique_ptr<FileLock> (new FileLock (std::move (opened))), Attempt::Refusal::none, {} };
            opened.reset();     // locked a file just replaced: the new one is the lock
            continue;
        }
        if (juce::Time::getMillisecondCounter() >= giveUpAt)
            return { nullptr, Attempt::Refusal::held, {} };
        juce::Thread::sleep (20);
    }
}
