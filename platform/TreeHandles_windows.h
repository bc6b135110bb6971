#pragma once

#include <juce_core/juce_core.h>

#include <windows.h>
#include <winternl.h>

#include <string>
#include <vector>

/** Walking a tree by handle, never by path: each folder is opened as itself (a junction or link
    is opened as the link, not followed), its children are listed from that handle and opened
    relative to it. Whoever can write inside the tree cannot swap a folder for a junction between
    a look and what follows it, because no path is looked up twice. Used by the removal and by
    the reading of an installed bundle.
*/
namespace TreeHandles
{
struct Handle
{
    explicit Handle (HANDLE h) : handle (h) {}
    ~Handle()  { if (isOpen()) CloseHandle (handle); }
    bool isOpen() const  { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
    HANDLE handle;
    JUCE_DECLARE_NON_COPYABLE (Handle)
};

/** Opens a child of an open folder by its name, relative to the folder's handle, as itself:
    others may go on reading, writing, renaming and removing it. Sets the last error on failure.
*/
inline HANDLE openChild (HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG options = 0)
{
    UNICODE_STRING childName { (USHORT) (name.size() * sizeof (wchar_t)), (USHORT) (name.size() * sizeof (wchar_t)),
                               const_cast<wchar_t*> (name.data()) };
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes (&attributes, &childName, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status {};
    HANDLE child = INVALID_HANDLE_VALUE;
    const auto result = NtCreateFile (&child, access, &attributes, &status, nullptr, 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                      FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT | options,
                                      nullptr, 0);
    if (result < 0)
    {
        SetLastError (RtlNtStatusToDosError (result));
        return INVALID_HANDLE_VALUE;
    }
    return child;
}

/** A child as its folder's listing gives it. */
struct Child
{
    std::wstring name;
    DWORD attributes;
    juce::uint64 size;

    bool isLink() const    { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    bool isFolder() const  { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

/** The children of an open folder, read from its handle. */
inline bool listChildren (HANDLE folder, std::vector<Child>& children)
{
    alignas (8) BYTE buffer[64 * 1024];
    for (auto kind = FileFullDirectoryRestartInfo;; kind = FileFullDirectoryInfo)
    {
        if (! GetFileInformationByHandleEx (folder, kind, buffer, sizeof (buffer)))
            return GetLastError() == ERROR_NO_MORE_FILES;
        for (auto* entry = reinterpret_cast<FILE_FULL_DIR_INFO*> (buffer);;
             entry = reinterpret_cast<FILE_FULL_DIR_INFO*> (reinterpret_cast<BYTE*> (entry) + entry->NextEntryOffset))
        {
            const std::wstring name (entry->FileName, entry->FileNameLength / sizeof (wchar_t));
            if (name != L"." && name != L"..")
                children.push_back ({ name, entry->FileAttributes, (juce::uint64) entry->EndOfFile.QuadPart });
            if (entry->NextEntryOffset == 0)
                break;
        }
    }
}
} // namespace TreeHandles
