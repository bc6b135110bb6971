#include "SystemError.h"

#include <windows.h>

namespace
{
juce::String systemText (DWORD code)
{
    wchar_t* text = nullptr;
    const auto length = FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
    juce::String words = length > 0 ? juce::String (text, (size_t) length).trim().trimCharactersAtEnd (".")
                                    : "error " + juce::String ((juce::int64) code);
    LocalFree (text);
    return words;
}
} // namespace

juce::Result SystemError::lastError (const juce::String& doing, const juce::File& path)
{
    return describe ((int) GetLastError(), doing, path);
}

juce::Result SystemError::describe (int code, const juce::String& doing, const juce::File& path)
{
    switch ((DWORD) code)
    {
        case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL:
            return juce::Result::fail (diskFull (path));
        case ERROR_ACCESS_DENIED: case ERROR_WRITE_PROTECT:
            // What Windows says when a folder cannot be moved because a program holds a file
            // in it: for a bundle, nearly always a host that has the plug-in loaded.
            if (path.isDirectory())
                return juce::Result::fail (accessDenied (path) + "; a program may be holding a file in it, perhaps a running "
                                                                 "audio host: close your audio software and try again");
            return juce::Result::fail (accessDenied (path));
        case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: case ERROR_USER_MAPPED_FILE:
            return juce::Result::fail (inUse (path));
        case ERROR_DIRECTORY:
            return juce::Result::fail (fileWhereFolderBelongs (path));
        case ERROR_PATH_NOT_FOUND:
            // Also what the system says when a file stands where a folder of the path belongs.
            for (auto f = path.getParentDirectory(); f != f.getParentDirectory(); f = f.getParentDirectory())
                if (f.existsAsFile())
                    return juce::Result::fail (fileWhereFolderBelongs (path));
            break;
        default:
            break;
    }
    return juce::Result::fail ("cannot " + doing + " " + path.getFullPathName() + ": " + systemText ((DWORD) code));
}
