#include "OwnExecutable.h"

#include "SystemError.h"

#include <windows.h>
#include <psapi.h>

namespace
{
/** Whether file is the one the system mapped as the program's image, under that file's name of
    now, which the system gives as an object-manager path: "\Device\HarddiskVolume2\..." (or
    "\??\C:\..." on some systems).
*/
bool isTheImage (HANDLE file)
{
    std::wstring name (32768, L'\0');
    name.resize (GetMappedFileNameW (GetCurrentProcess(), (void*) GetModuleHandleW (nullptr), name.data(), (DWORD) name.size()));
    if (name.empty())
        return false;
    const auto path = name.rfind (L"\\??\\", 0) == 0 ? L"\\\\?\\" + name.substr (4) : L"\\\\?\\GLOBALROOT" + name;

    const auto image = CreateFileW (path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (image == INVALID_HANDLE_VALUE)
        return false;
    // The same volume, and the same file number there.
    BY_HANDLE_FILE_INFORMATION ours {}, theirs {};
    const bool same = GetFileInformationByHandle (file, &ours) && GetFileInformationByHandle (image, &theirs)
                   && ours.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber
                   && ours.nFileIndexHigh == theirs.nFileIndexHigh && ours.nFileIndexLow == theirs.nFileIndexLow;
    CloseHandle (image);
    return same;
}
} // namespace

std::unique_ptr<OwnExecutable> OwnExecutable::map (juce::Result& result)
{
    std::wstring path (32768, L'\0');
    path.resize (GetModuleFileNameW (nullptr, path.data(), (DWORD) path.size()));
    const juce::File self (juce::String (path.c_str()));

    // Without sharing for writing or deleting, the file at that path stays the one opened here
    // for as long as it is open: it can be neither changed, nor renamed, nor replaced.
    const auto file = CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        result = SystemError::lastError ("open", self);
        return nullptr;
    }

    std::unique_ptr<OwnExecutable> own (new OwnExecutable());
    own->file = file;

    // The program's file may have been renamed since it started, and another put at its path.
    // What was opened is pinned there now, so it is the image's file exactly when the image's
    // file, found under its name of now, is the same file.
    if (! isTheImage (file))
    {
        result = juce::Result::fail ("the installer's own file has been moved or replaced since it started: " + self.getFullPathName());
        return nullptr;
    }

    LARGE_INTEGER size {};
    own->mapping = GetFileSizeEx (file, &size) && size.QuadPart > 0 ? CreateFileMappingW (file, nullptr, PAGE_READONLY, 0, 0, nullptr)
                                                                    : nullptr;
    if (own->mapping != nullptr)
        own->bytes = static_cast<const juce::uint8*> (MapViewOfFile (own->mapping, FILE_MAP_READ, 0, 0, 0));
    if (own->bytes == nullptr)
    {
        result = SystemError::lastError ("read", self);
        return nullptr;
    }
    own->length = (juce::uint64) size.QuadPart;
    result = juce::Result::ok();
    return own;
}

OwnExecutable::~OwnExecutable()
{
    if (bytes != nullptr)
        UnmapViewOfFile (bytes);
    if (mapping != nullptr)
        CloseHandle (mapping);
    if (file != nullptr)
        CloseHandle (file);
}
