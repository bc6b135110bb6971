#include "FileLock.h"

#include "FileTrust.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

struct FileLock::Handle
{
    HANDLE file;
};

void FileLock::Closer::operator() (Handle* h) const
{
    CloseHandle (h->file);     // drops the lock
    delete h;
}

namespace
{
/** Administrators and SYSTEM only, nothing inherited: a user who cannot open the file cannot
    lock it either.
*/
struct PrivateFileAttributes
{
    PrivateFileAttributes()
    {
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW (L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)", SDDL_REVISION_1, &descriptor, nullptr))
            attributes = { sizeof (attributes), descriptor, FALSE };
    }
    ~PrivateFileAttributes()  { LocalFree (descriptor); }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes {};
};

/** Opened as whatever is at the path, never through it: a planted link is opened as itself. */
HANDLE openLockFile (const juce::String& path, DWORD disposition, SECURITY_ATTRIBUTES* attributes)
{
    return CreateFileW (path.toWideCharPointer(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, attributes, disposition,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

/** A regular file that only administrators could ever have opened. */
bool onlyAdministratorsCouldOpen (HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info {};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    const bool passes = GetFileInformationByHandle (file, &info)
                     && (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0
                     && info.nNumberOfLinks == 1
                     && GetSecurityInfo (file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                         &owner, nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS
                     && FileTrust::descriptorLetsOnlyAdministratorsOpen (descriptor);
    LocalFree (descriptor);
    return passes;
}

/** Puts a new file that only administrators can open in the lock file's place. Anyone holding
    the old one, from before its access was ever narrowed, then holds nothing that matters.
*/
bool replaceWithPrivateFile (const juce::String& path, SECURITY_ATTRIBUTES* attributes)
{
    const auto fresh = path + ".new-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());
    const auto file = CreateFileW (fresh.toWideCharPointer(), GENERIC_WRITE | DELETE, 0, attributes, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;

    // POSIX semantics (Windows 10 1709 on) replace a file that others hold open, as long as they
    // let it be deleted; older systems refuse, and the move below says why.
    const std::wstring target (path.toWideCharPointer());
    std::vector<BYTE> buffer (sizeof (FILE_RENAME_INFO) + target.size() * sizeof (wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*> (buffer.data());
    constexpr DWORD replaceIfExists = 0x1, posixSemantics = 0x2;
    *reinterpret_cast<DWORD*> (rename) = replaceIfExists | posixSemantics;     // the flags share ReplaceIfExists's place
    rename->FileNameLength = (DWORD) (target.size() * sizeof (wchar_t));
    std::copy (target.begin(), target.end(), rename->FileName);
    const auto renameInfoEx = (FILE_INFO_BY_HANDLE_CLASS) 22;     // FileRenameInfoEx, newer than these headers' target
    const bool replaced = SetFileInformationByHandle (file, renameInfoEx, rename, (DWORD) buffer.size()) != 0;
    CloseHandle (file);
    if (replaced || MoveFileExW (fresh.toWideCharPointer(), path.toWideCharPointer(), MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    const auto error = GetLastError();
    DeleteFileW (fresh.toWideCharPointer());
    SetLastError (error);
    return false;
}
} // namespace

FileLock::HandlePtr FileLock::open (const juce::File& lockFile, juce::Result& whyNot, juce::String&)
{
    const PrivateFileAttributes privateFile;
    if (privateFile.descriptor == nullptr)
    {
        whyNot = juce::Result::fail ("cannot make a security descriptor for the lock file");
        return nullptr;
    }
    const auto path = lockFile.getFullPathName();
    auto attributes = privateFile.attributes;

    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto file = openLockFile (path, OPEN_ALWAYS, &attributes);
        error = GetLastError();
        if (file == INVALID_HANDLE_VALUE && error != ERROR_ACCESS_DENIED)
            break;
        if (file != INVALID_HANDLE_VALUE && (error != ERROR_ALREADY_EXISTS || onlyAdministratorsCouldOpen (file)))
            return HandlePtr (new Handle { file });
        // Not ours to use as it is: one others could open, or one we cannot.
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle (file);
        if (! replaceWithPrivateFile (path, &attributes))
        {
            error = GetLastError();
            break;
        }
    }
    whyNot = juce::Result::fail ("cannot create the lock file " + path + " (error " + juce::String ((int) error) + ")");
    return nullptr;
}

bool FileLock::tryLock (Handle& h)
{
    OVERLAPPED whole {};
    return LockFileEx (h.file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole) != 0;
}

bool FileLock::stillAtPath (Handle& h, const juce::File& lockFile)
{
    // Another installer may have put a fresh file in its place since it was opened.
    const auto atPath = CreateFileW (lockFile.getFullPathName().toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION held {}, found {};
    const bool same = atPath != INVALID_HANDLE_VALUE && GetFileInformationByHandle (h.file, &held) && GetFileInformationByHandle (atPath, &found)
                   && held.dwVolumeSerialNumber == found.dwVolumeSerialNumber
                   && held.nFileIndexHigh == found.nFileIndexHigh && held.nFileIndexLow == found.nFileIndexLow;
    if (atPath != INVALID_HANDLE_VALUE)
        CloseHandle (atPath);
    return same;
}
