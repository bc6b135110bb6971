#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

struct FileLock::Handle
{
    explicit Handle (int d) : fd (d) {}
    ~Handle()  { close (fd); }    // drops the lock
    int fd;
};

FileLock::FileLock (std::unique_ptr<Handle> h) : handle (std::move (h)) {}
FileLock::~FileLock() = default;

std::unique_ptr<FileLock> FileLock::acquire (const juce::File& lockFile, int timeoutMs)
{
    const int fd = open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    auto handle = std::make_unique<Handle> (fd);

    for (const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;;)
    {
        if (flock (fd, LOCK_EX | LOCK_NB) == 0)
            return std::unique_ptr<FileLock> (new FileLock (std::move (handle)));
        if (juce::Time::getMillisecondCounter() >= giveUpAt)
            return nullptr;
        juce::Thread::sleep (20);
    }
}
