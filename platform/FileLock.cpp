#include "FileLock.h"

FileLock::FileLock (HandlePtr h) : handle (std::move (h)) {}

std::unique_ptr<FileLock> FileLock::acquire (const juce::File& lockFile, int timeoutMs)
{
    auto opened = open (lockFile);
    if (opened == nullptr)
        return nullptr;

    for (const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;;)
    {
        if (tryLock (*opened))
            return std::unique_ptr<FileLock> (new FileLock (std::move (opened)));
        if (juce::Time::getMillisecondCounter() >= giveUpAt)
            return nullptr;
        juce::Thread::sleep (20);
    }
}
