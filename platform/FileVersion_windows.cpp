/*
 * Sizes a buffer, has the system fill it and reads the fixed block inside; a failure at any step
 * gives the empty string.
 */
#include "FileVersion.h"

#include <windows.h>

juce::String fileVersion (const juce::File& file)
{
    const auto path = file.getFullPathName();
    DWORD ignored = 0;
    const auto size = GetFileVersionInfoSizeW (path.toWideCharPointer(), &ignored);
    if (size == 0)
        return {};

    juce::HeapBlock<char> block (size, true);
    if (! GetFileVersionInfoW (path.toWideCharPointer(), 0, size, block.get()))
        return {};

    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (! VerQueryValueW (block.get(), L"\\", reinterpret_cast<void**> (&info), &length)
        || info == nullptr || length < sizeof (VS_FIXEDFILEINFO))
        return {};

    // Each DWORD packs two 16-bit numbers, high word first: MS 0x00020005 with LS 0x0001000A gives
    // 2.5.1.10.
    return juce::String (HIWORD (info->dwFileVersionMS)) + "." + juce::String (LOWORD (info->dwFileVersionMS)) + "."
         + juce::String (HIWORD (info->dwFileVersionLS)) + "." + juce::String (LOWORD (info->dwFileVersionLS));
}
