#include "FileLock.h"

FileLock::FileLock (HandlePtr h) : handle (std::move (h)) {}

FileLock::Attempt FileLock::acquire (const juce::File& lockFile, juce::uint32 giveUpAt)
{
    auto whyNot = juce::Result::ok();
    juce::String note;
    HandlePtr opened;
    for (;;)
    {
        if (opened == nullptr && (opened = open (lockFile, whyNot, note)) == nullptr && whyNot.failed())
            return { nullptr, Attempt::Refusal::cannotOpen, whyNot.getErrorMessage(), note };
        // Without a handle and without a failure, another program holds the file so that it
        // cannot even be opened (Windows): that is waited for as any lock.
        if (opened != nullptr && tryLock (*opened))
        {
            if (stillAtPath (*opened, lockFile))
                return { std::unique_ptr<FileLock> (new FileLock (std::move (opened))), Attempt::Refusal::none, {}, note };
            opened.reset();     // locked a file just replaced: the new one is the lock
            continue;
        }
        if (juce::Time::getMillisecondCounter() >= giveUpAt)
            return { nullptr, Attempt::Refusal::held, {}, note };
        // Finding out who holds a file that cannot be opened asks the whole system: less often.
        juce::Thread::sleep (opened != nullptr ? 20 : 200);
    }
}
