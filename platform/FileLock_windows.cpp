#include "FileLock.h"

#include "FileSystem.h"
#include "FileTrust.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <map>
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

/** One open handle of the system's, as NtQuerySystemInformation lists it (its extended form). */
struct SystemHandle
{
    PVOID object;
    ULONG_PTR processId, handleValue;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex, objectTypeIndex;
    ULONG attributes, reserved;
};

/** Every handle open on the machine, or none when the system will not say. */
std::vector<SystemHandle> systemHandles()
{
    constexpr auto systemExtendedHandleInformation = (SYSTEM_INFORMATION_CLASS) 64;
    constexpr NTSTATUS lengthMismatch = (NTSTATUS) 0xC0000004L;
    std::vector<BYTE> buffer (1 << 20);
    for (;;)
    {
        ULONG needed = 0;
        const auto status = NtQuerySystemInformation (systemExtendedHandleInformation, buffer.data(), (ULONG) buffer.size(), &needed);
        if (status == lengthMismatch && buffer.size() < (256u << 20))
        {
            buffer.resize (std::max<size_t> (buffer.size() * 2, needed + 65536));
            continue;
        }
        if (status < 0)
            return {};
        const auto count = *reinterpret_cast<const ULONG_PTR*> (buffer.data());
        const auto* first = reinterpret_cast<const SystemHandle*> (buffer.data() + 2 * sizeof (ULONG_PTR));
        return { first, first + std::min<size_t> (count, (buffer.size() - 2 * sizeof (ULONG_PTR)) / sizeof (SystemHandle)) };
    }
}

/** Whether a process runs as an administrator or as the system, by its token; true also when
    that cannot be told.
*/
bool runsAsAdministrator (HANDLE process)
{
    HANDLE token = nullptr, identity = nullptr;
    BYTE administrators[SECURITY_MAX_SID_SIZE], system[SECURITY_MAX_SID_SIZE];
    DWORD administratorsSize = sizeof (administrators), systemSize = sizeof (system);
    BOOL isAdministrator = TRUE, isSystem = TRUE;
    const bool told = OpenProcessToken (process, TOKEN_QUERY | TOKEN_DUPLICATE, &token)
                   && DuplicateToken (token, SecurityIdentification, &identity)
                   && CreateWellKnownSid (WinBuiltinAdministratorsSid, nullptr, administrators, &administratorsSize)
                   && CreateWellKnownSid (WinLocalSystemSid, nullptr, system, &systemSize)
                   && CheckTokenMembership (identity, administrators, &isAdministrator)
                   && CheckTokenMembership (identity, system, &isSystem);
    if (identity != nullptr)
        CloseHandle (identity);
    if (token != nullptr)
        CloseHandle (token);
    return ! told || isAdministrator || isSystem;
}

/** The other programs that hold a file open, and whether any of them runs as an administrator,
    found by the system's list of handles: each handle of a file's kind in another process is
    copied and compared with the file by its volume and index. Only disk files are compared, so
    no pipe is ever asked anything.
*/
struct Holders
{
    bool administrator = false;
    juce::StringArray standardUsers;    // "name.exe (process 1234)"
};

Holders holdersOf (HANDLE file)
{
    Holders holders;
    BY_HANDLE_FILE_INFORMATION target {};
    if (! GetFileInformationByHandle (file, &target))
        return holders;
    const auto handles = systemHandles();
    const auto self = (ULONG_PTR) GetCurrentProcessId();
    const auto ours = std::find_if (handles.begin(), handles.end(),
                                    [&] (const SystemHandle& h) { return h.processId == self && h.handleValue == (ULONG_PTR) file; });
    std::map<ULONG_PTR, HANDLE> processes;
    for (const auto& h : handles)
    {
        if (h.processId == self || (ours != handles.end() && h.objectTypeIndex != ours->objectTypeIndex))
            continue;
        auto& process = processes[h.processId];
        if (process == nullptr)
            process = OpenProcess (PROCESS_DUP_HANDLE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD) h.processId);
        HANDLE copy = nullptr;
        if (process == nullptr || ! DuplicateHandle (process, (HANDLE) h.handleValue, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
            continue;
        BY_HANDLE_FILE_INFORMATION info {};
        const bool same = GetFileType (copy) == FILE_TYPE_DISK && GetFileInformationByHandle (copy, &info)
                       && info.dwVolumeSerialNumber == target.dwVolumeSerialNumber
                       && info.nFileIndexHigh == target.nFileIndexHigh && info.nFileIndexLow == target.nFileIndexLow;
        CloseHandle (copy);
        if (! same)
            continue;
        if (runsAsAdministrator (process))
        {
            holders.administrator = true;
            continue;
        }
        wchar_t path[MAX_PATH * 4] {};
        DWORD length = (DWORD) std::size (path);
        const auto program = QueryFullProcessImageNameW (process, 0, path, &length) ? juce::File (juce::String (path, (size_t) length)).getFileName()
                                                                                   : juce::String ("a program");
        holders.standardUsers.addIfNotAlreadyThere (program + " (process " + juce::String ((juce::int64) h.processId) + ")");
    }
    for (const auto& p : processes)
        if (p.second != nullptr)
            CloseHandle (p.second);
    return holders;
}

juce::String heldByStandardUsers (const juce::String& path, const Holders& holders, const char* outcome)
{
    return "the old lock file " + path + " was held by a standard user's program (" + holders.standardUsers.joinIntoString (", ")
         + "): " + outcome;
}

/** For a lock file that another program holds so that it cannot be opened: whether the program
    runs as an administrator, or cannot be told; for a standard user's, the note says so.
*/
bool heldOpenByAnAdministrator (const juce::String& path, juce::String& note)
{
    // Opening for its attributes alone passes any sharing, and tells who holds it.
    const auto looked = CreateFileW (path.toWideCharPointer(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (looked == INVALID_HANDLE_VALUE)
        return true;
    const auto holders = holdersOf (looked);
    CloseHandle (looked);
    if (holders.administrator || holders.standardUsers.isEmpty())
        return true;
    note = heldByStandardUsers (path, holders, "it could not be replaced");
    return false;
}

/** Puts a new file that only administrators can open in the lock file's place. Anyone holding
    the old one, from before its access was ever narrowed, then holds nothing that matters.
*/
bool replaceWithPrivateFile (const juce::String& path, SECURITY_ATTRIBUTES* attributes)
{
    const auto fresh = path + ".new-" + FileSystem::uniqueSuffix();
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

FileLock::HandlePtr FileLock::open (const juce::File& lockFile, juce::Result& whyNot, juce::String& note)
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
        if (file == INVALID_HANDLE_VALUE && error == ERROR_SHARING_VIOLATION)
        {
            if (heldOpenByAnAdministrator (path, note))
                whyNot = juce::Result::ok();     // waited for as any lock
            else
                whyNot = juce::Result::fail ("cannot open the lock file " + path + " (error " + juce::String ((int) error) + ")");
            return nullptr;
        }
        if (file == INVALID_HANDLE_VALUE && error != ERROR_ACCESS_DENIED)
            break;
        if (file != INVALID_HANDLE_VALUE && (error != ERROR_ALREADY_EXISTS || onlyAdministratorsCouldOpen (file)))
            return HandlePtr (new Handle { file });
        if (file != INVALID_HANDLE_VALUE)
        {
            // One that others could open, as older installers made it. Held by an administrator's
            // program, it is an older installer's pass at work: waited for as any lock, never
            // taken from it. One a standard user holds stops nobody.
            Handle loose { file };
            if (! tryLock (loose))
            {
                const auto holders = holdersOf (file);
                if (holders.administrator || holders.standardUsers.isEmpty())
                    return HandlePtr (new Handle { file });
                note = heldByStandardUsers (path, holders, "it was replaced");
            }
            CloseHandle (file);
        }
        // Not ours to use as it is: one others could open, or one we cannot.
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
