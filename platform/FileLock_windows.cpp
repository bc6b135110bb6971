#include "FileLock.h"

#include <windows.h>

struct FileLock::Handle
{
    explicit Handle (HANDLE f) : file (f) {}
    ~Handle()  { CloseHandle (file); }    // drops the lock
    HANDLE file;
};

FileLock::FileLock (std::unique_ptr<Handle> h) : handle (std::move (h)) {}
FileLock::~FileLock() = default;

std::unique_ptr<FileLock> FileLock::acquire (const juce::File& lockFile, int timeoutMs)
{
    // Opened as whatever is at the path, never through it: a planted link is locked as itself.
    const auto file = CreateFileW (lockFile.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    auto handle = std::make_unique<Handle> (file);


    for (const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;;)
    {
        OVERLAPPED whole {};
        if (LockFileEx (file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
            return std::unique_ptr<FileLock> (new FileLock (std::move (handle)));
        if (juce::Time::getMillisecondCounter() >= giveUpAt)
            return nullptr;
        juce::Thread::sleep (20);
    }
}
