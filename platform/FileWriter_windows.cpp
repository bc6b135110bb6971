#include "FileWriter.h"

#include <windows.h>

struct FileWriter::Handle
{
    HANDLE file = INVALID_HANDLE_VALUE;
};

FileWriter::FileWriter (const juce::File& file) : handle (std::make_unique<Handle>())
{
    handle->file = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

FileWriter::~FileWriter()
{
    if (handle->file != INVALID_HANDLE_VALUE)
        CloseHandle (handle->file);
}

bool FileWriter::openedOk() const
{
    return handle->file != INVALID_HANDLE_VALUE;
}

bool FileWriter::write (const void* data, size_t size)
{
    for (auto* p = static_cast<const char*> (data); size > 0;)
    {
        const auto chunk = (DWORD) juce::jmin (size, (size_t) 1 << 30);
        DWORD written = 0;
        if (! WriteFile (handle->file, p, chunk, &written, nullptr) || written == 0)
            return false;
        p += written;
        size -= written;
    }
    return true;
}

void FileWriter::setTimes (juce::Time time)
{
    // 100-nanosecond steps since 1601, the system's file time.
    const auto ticks = (juce::uint64) (time.toMilliseconds() + 11644473600000LL) * 10000u;
    const FILETIME t { (DWORD) ticks, (DWORD) (ticks >> 32) };
    SetFileTime (handle->file, &t, &t, &t);
}

bool FileWriter::finish()
{
    const bool flushed = FlushFileBuffers (handle->file) != 0;
    const bool closed = CloseHandle (handle->file) != 0;
    handle->file = INVALID_HANDLE_VALUE;
    return flushed && closed;
}
