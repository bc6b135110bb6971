#include "FileLock.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

struct FileLock::Handle
{
    HANDLE file;
};

void FileLock::Closer::operator() (Handle* h) const
{
    CloseHandle (h->file);     // drops the lock
    delete h;
}

FileLock::HandlePtr FileLock::open (const juce::File& lockFile, juce::Result& whyNot)
{
    // Administrators and SYSTEM only, nothing inherited: a user who cannot open the file cannot
    // lock it either.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (! ConvertStringSecurityDescriptorToSecurityDescriptorW (L"D:P(A;;FA;;;BA)(A;;FA;;;SY)", SDDL_REVISION_1, &descriptor, nullptr))
    {
        whyNot = juce::Result::fail ("cannot make a security descriptor for the lock file");
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes { sizeof (attributes), descriptor, FALSE };

    // Opened as whatever is at the path, never through it: a planted link is locked as itself.
    const auto file = CreateFileW (lockFile.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &attributes, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const auto error = GetLastError();
    if (file != INVALID_HANDLE_VALUE && error == ERROR_ALREADY_EXISTS)
    {
        // A file an earlier version made, which users may read: from now on they cannot open
        // it. Where the system keeps no access lists, the file still carries the lock.
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        if (GetSecurityDescriptorDacl (descriptor, &present, &dacl, &defaulted))
            SetSecurityInfo (file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                             nullptr, nullptr, dacl, nullptr);
    }
    LocalFree (descriptor);

    if (file == INVALID_HANDLE_VALUE)
    {
        whyNot = juce::Result::fail ("cannot create the lock file " + lockFile.getFullPathName() + " (error " + juce::String ((int) error) + ")");
        return nullptr;
    }
    return HandlePtr (new Handle { file });
}

bool FileLock::tryLock (Handle& h)
{
    OVERLAPPED whole {};
    return LockFileEx (h.file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole) != 0;
}

bool FileLock::stillAtPath (Handle&, const juce::File&)
{
    return true;     // the file is never replaced on Windows: its access list is set in place
}
