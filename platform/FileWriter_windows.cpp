#include "FileWriter.h"

#include "SystemError.h"

#include <windows.h>
#include <winternl.h>

#include <limits>

struct FileWriter::Handle
{
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    void* view = nullptr;
};

FileWriter::FileWriter (const juce::File& f) : handle (std::make_unique<Handle>()), file (f)
{
    // Read too, which a mapping for writing needs (mapWhole).
    handle->file = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->file == INVALID_HANDLE_VALUE)
        openResult = lastError ("create");
}

FileWriter::FileWriter (const juce::File& f, const juce::Result& refusal)
    : handle (std::make_unique<Handle>()), file (f), openResult (refusal)
{
    jassert (refusal.failed());
}

FileWriter::~FileWriter()
{
    unmap();
    if (handle->file != INVALID_HANDLE_VALUE)
        CloseHandle (handle->file);
}

juce::Result FileWriter::status() const
{
    return openResult;
}

juce::Result FileWriter::write (const void* data, size_t size)
{
    for (auto* p = static_cast<const char*> (data); size > 0;)
    {
        const auto chunk = (DWORD) juce::jmin (size, (size_t) 1 << 30);
        DWORD written = 0;
        if (! WriteFile (handle->file, p, chunk, &written, nullptr))
            return lastError ("write");
        if (written == 0)
        {
            SetLastError (ERROR_DISK_FULL);     // what a write that takes nothing means on a local disk
            return lastError ("write");
        }
        p += written;
        size -= written;
    }
    return juce::Result::ok();
}

void FileWriter::setTimes (juce::Time time)
{
    // 100-nanosecond steps since 1601, the system's file time.
    const auto ticks = (juce::uint64) (time.toMilliseconds() + 11644473600000LL) * 10000u;
    const FILETIME t { (DWORD) ticks, (DWORD) (ticks >> 32) };
    SetFileTime (handle->file, &t, &t, &t);
}

juce::uint8* FileWriter::mapWhole (juce::uint64 size, juce::Result& result)
{
    jassert (handle->view == nullptr && size > 0);
    result = juce::Result::ok();
    if (size > (juce::uint64) std::numeric_limits<LONGLONG>::max() || size > std::numeric_limits<SIZE_T>::max())
        return nullptr;
    const auto setLength = [this] (juce::uint64 length)
    {
        FILE_END_OF_FILE_INFO end {};
        end.EndOfFile.QuadPart = (LONGLONG) length;
        return SetFileInformationByHandle (handle->file, FileEndOfFileInfo, &end, sizeof (end)) != 0;
    };
    // The room first: a page of the view that finds no room raises an exception in place of
    // failing a call.
    // Through ntdll: Wine's SetFileInformationByHandle does not take this class.
    FILE_ALLOCATION_INFO room {};
    room.AllocationSize.QuadPart = (LONGLONG) size;
    IO_STATUS_BLOCK io {};
    const auto reserved = NtSetInformationFile (handle->file, &io, &room, sizeof (room), FileAllocationInformation);
    if (reserved != 0)
        SetLastError (RtlNtStatusToDosError (reserved));
    if (reserved != 0 || ! setLength (size))
    {
        const auto error = GetLastError();
        if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == ERROR_FILE_TOO_LARGE)
            result = lastError ("write");
        else if (! setLength (0))
            result = lastError ("write");
        return nullptr;
    }
    handle->mapping = CreateFileMappingW (handle->file, nullptr, PAGE_READWRITE, (DWORD) (size >> 32), (DWORD) size, nullptr);
    if (handle->mapping != nullptr)
        handle->view = MapViewOfFile (handle->mapping, FILE_MAP_WRITE, 0, 0, (SIZE_T) size);
    if (handle->view == nullptr)
    {
        // Written instead, from the start, to the length written.
        unmap();
        if (! setLength (0))
            result = lastError ("write");
        return nullptr;
    }
    return static_cast<juce::uint8*> (handle->view);
}

juce::Result FileWriter::unmap()
{
    auto result = juce::Result::ok();
    if (handle->view != nullptr && ! UnmapViewOfFile (handle->view))
        result = lastError ("write");
    if (handle->mapping != nullptr)
        CloseHandle (handle->mapping);
    handle->view = nullptr;
    handle->mapping = nullptr;
    return result;
}

juce::Result FileWriter::close()
{
    auto result = unmap();
    if (CloseHandle (handle->file) == 0 && result.wasOk())
        result = lastError ("write");
    handle->file = INVALID_HANDLE_VALUE;
    return result;
}

juce::Result FileWriter::finish()
{
    auto result = unmap();
    if (result.wasOk() && FlushFileBuffers (handle->file) == 0)
        result = lastError ("write");
    if (CloseHandle (handle->file) == 0 && result.wasOk())
        result = lastError ("write");
    handle->file = INVALID_HANDLE_VALUE;
    return result;
}
