#include "FileWriter.h"

#include "SystemError.h"

#include <windows.h>

struct FileWriter::Handle
{
    HANDLE file = INVALID_HANDLE_VALUE;
};

FileWriter::FileWriter (const juce::File& f) : handle (std::make_unique<Handle>()), file (f)
{
    handle->file = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr,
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

juce::Result FileWriter::close()
{
    auto result = CloseHandle (handle->file) != 0 ? juce::Result::ok() : lastError ("write");
    handle->file = INVALID_HANDLE_VALUE;
    return result;
}

juce::Result FileWriter::finish()
{
    auto result = FlushFileBuffers (handle->file) != 0 ? juce::Result::ok() : lastError ("write");
    if (CloseHandle (handle->file) == 0 && result.wasOk())
        result = lastError ("write");
    handle->file = INVALID_HANDLE_VALUE;
    return result;
}
