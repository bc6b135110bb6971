#include "FileLock.h"

#include <windows.h>

struct FileLock::Handle
{
    HANDLE file;
};

void FileLock::Closer::operator() (Handle* h) const
{
    CloseHandle (h->file);     // drops the lock
    delete h;
}

FileLock::HandlePtr FileLock::open (const juce::File& lockFile)
{
    // Opened as whatever is at the path, never through it: a planted link is locked as itself.
    const auto file = CreateFileW (lockFile.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : HandlePtr (new Handle { file });
}

bool FileLock::tryLock (Handle& h)
{
    OVERLAPPED whole {};
    return LockFileEx (h.file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole) != 0;
}
