/*
 * Appends one record to a log through a single handle, opened without write or delete sharing so
 * that no other process writes to or renames the file meanwhile. size is the end of the log before
 * the record: it decides the roll-over, is where the write starts and is where the file is cut
 * after a failure. Success is reported only once FlushFileBuffers has succeeded.
 */
#include "LogFile.h"

#include "SystemError.h"

#include <windows.h>

namespace
{
struct Handle
{
    explicit Handle (HANDLE h) : handle (h) {}
    ~Handle()  { if (handle != INVALID_HANDLE_VALUE) CloseHandle (handle); }
    HANDLE handle;
};

HANDLE openLog (const juce::File& log, DWORD disposition)
{
    // Never through a link or junction at the path: such a file is opened as itself and refused.
    return CreateFileW (log.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

juce::Result LogFile::append (const juce::File& log, const std::string& record, juce::int64 rollAt)
{
    auto file = std::make_unique<Handle> (openLog (log, OPEN_ALWAYS));
    if (file->handle == INVALID_HANDLE_VALUE)
        return SystemError::lastError ("open", log);

    BY_HANDLE_FILE_INFORMATION info {};
    if (! GetFileInformationByHandle (file->handle, &info))
        return SystemError::lastError ("read", log);
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 || info.nNumberOfLinks != 1)
        return notALog (log);

    // The size comes as two 32-bit halves: a high part of 1 and a low part of 0 make 4294967296
    // bytes.
    LARGE_INTEGER size { };
    size.LowPart = info.nFileSizeLow;
    size.HighPart = (LONG) info.nFileSizeHigh;
    if (rollsOver (size.QuadPart, record.size(), rollAt))
    {
        // Closed first: the handle does not share deletion, so the rename would fail while it is
        // open.
        file = nullptr;
        if (! MoveFileExW (log.getFullPathName().toWideCharPointer(), olderLog (log).getFullPathName().toWideCharPointer(),
                           MOVEFILE_REPLACE_EXISTING))
            return SystemError::lastError ("rename", log);
        file = std::make_unique<Handle> (openLog (log, CREATE_NEW));
        if (file->handle == INVALID_HANDLE_VALUE)
            return SystemError::lastError ("create", log);
        size.QuadPart = 0;
    }

    // A new handle starts at offset 0, so without this the record would overwrite the start of the
    // log.
    if (! SetFilePointerEx (file->handle, size, nullptr, FILE_BEGIN))
        return SystemError::lastError ("write", log);

    DWORD written = 0;
    auto why = juce::Result::ok();
    if (! WriteFile (file->handle, record.data(), (DWORD) record.size(), &written, nullptr))
        why = SystemError::lastError ("write", log);
    else if (written != record.size())
        why = SystemError::describe (ERROR_DISK_FULL, "write", log);
    else if (! FlushFileBuffers (file->handle))
        why = SystemError::lastError ("write", log);
    if (why.wasOk())
        return why;

    // SetEndOfFile cuts at the file pointer, which a partial write has moved on.
    if (! SetFilePointerEx (file->handle, size, nullptr, FILE_BEGIN) || ! SetEndOfFile (file->handle))
        why = partWrittenStays (why);
    return why;
}
