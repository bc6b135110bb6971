#include "LogFile.h"

#include "SystemError.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace
{
struct Handle
{
    explicit Handle (HANDLE h) : handle (h) {}
    ~Handle()  { if (handle != INVALID_HANDLE_VALUE) CloseHandle (handle); }
    HANDLE handle;
};

HANDLE openLog (const juce::File& log, DWORD disposition, bool everyoneReads)
{
    // Never through a link or junction at the path: such a file is opened as itself and refused.
    // Another pass holds the file only while it appends its record: that one is waited for.
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // Its access list is set again on the administrators' log, which older versions left readable.
        const DWORD access = GENERIC_READ | GENERIC_WRITE | (everyoneReads ? 0 : WRITE_DAC);
        handle = CreateFileW (log.getFullPathName().toWideCharPointer(), access, FILE_SHARE_READ,
                              nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION)
            break;
        Sleep (20);
    }
    return handle;
}

/** Only administrators and the system may open the file: no user can hold it open. */
void keepToAdministrators (HANDLE file)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (! ConvertStringSecurityDescriptorToSecurityDescriptorW (L"D:P(A;;FA;;;BA)(A;;FA;;;SY)", SDDL_REVISION_1, &descriptor, nullptr))
        return;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (GetSecurityDescriptorDacl (descriptor, &present, &dacl, &defaulted) && present)
        SetSecurityInfo (file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                         dacl, nullptr);
    LocalFree (descriptor);
}

} // namespace

juce::Result LogFile::append (const juce::File& log, const std::string& record, juce::int64 rollAt, bool everyoneReads)
{
    auto file = std::make_unique<Handle> (openLog (log, OPEN_ALWAYS, everyoneReads));
    if (file->handle == INVALID_HANDLE_VALUE)
        return SystemError::lastError ("open", log);

    BY_HANDLE_FILE_INFORMATION info {};
    if (! GetFileInformationByHandle (file->handle, &info))
        return SystemError::lastError ("read", log);
    if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 || info.nNumberOfLinks != 1)
        return notALog (log);

    LARGE_INTEGER size { };
    size.LowPart = info.nFileSizeLow;
    size.HighPart = (LONG) info.nFileSizeHigh;
    if (rollsOver (size.QuadPart, record.size(), rollAt))
    {
        file = nullptr;
        if (! MoveFileExW (log.getFullPathName().toWideCharPointer(), olderLog (log).getFullPathName().toWideCharPointer(),
                           MOVEFILE_REPLACE_EXISTING))
            return SystemError::lastError ("rename", log);
        file = std::make_unique<Handle> (openLog (log, CREATE_NEW, everyoneReads));
        if (file->handle == INVALID_HANDLE_VALUE)
            return SystemError::lastError ("create", log);
        size.QuadPart = 0;
    }

    if (! everyoneReads)
        keepToAdministrators (file->handle);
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

    if (! SetFilePointerEx (file->handle, size, nullptr, FILE_BEGIN) || ! SetEndOfFile (file->handle))
        why = partWrittenStays (why);
    return why;
}
