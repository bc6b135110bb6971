/*
 * Sorts Win32 error codes into kinds, with the system's text and, for a held file or folder, the
 * programs holding it. Some codes are ambiguous, so the kind can also depend on what is on disk
 * when the report is made.
 */
#include "SystemError.h"

#include <windows.h>

namespace
{
juce::String systemText (DWORD code)
{
    wchar_t* text = nullptr;
    // The system allocates the buffer, freed below. Placeholders such as %1 stay as they are,
    // since no arguments are passed for them.
    const auto length = FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*> (&text), 0, nullptr);
    // The line break and full stop that end a system message would spoil the sentence built around
    // it.
    juce::String words = length > 0 ? juce::String (text, (size_t) length).trim().trimCharactersAtEnd (".")
                                    : "error " + juce::String ((juce::int64) code);
    LocalFree (text);
    return words;
}

// Starts at the parent, so a file at path itself does not count.
bool fileAbove (const juce::File& path)
{
    for (auto f = path.getParentDirectory(); f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.existsAsFile())
            return true;
    return false;
}
} // namespace

SystemError::Report SystemError::lastReport (const juce::String& doing, const juce::File& path)
{
    return reportOf ((int) GetLastError(), doing, path);
}

SystemError::Report SystemError::reportOf (int code, const juce::String& doing, const juce::File& path)
{
    const auto kind = [code, &path]
    {
        switch ((DWORD) code)
        {
            case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL:
                return Kind::diskFull;
            case ERROR_ACCESS_DENIED: case ERROR_WRITE_PROTECT:
                // What Windows says when a folder cannot be moved because a program holds a
                // file in it.
                return path.isDirectory() ? Kind::heldFolder : Kind::accessDenied;
            case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: case ERROR_USER_MAPPED_FILE:
                return Kind::inUse;
            case ERROR_DIRECTORY:
                return Kind::fileWhereFolderBelongs;
            case ERROR_PATH_NOT_FOUND:
                // Also what the system says when a file stands where a folder of the path belongs.
                return fileAbove (path) ? Kind::fileWhereFolderBelongs : Kind::other;
            default:
                return Kind::other;
        }
    }();
    // Holders are looked up for these two kinds only, the ones for which words can name programs.
    const bool held = kind == Kind::inUse || kind == Kind::heldFolder;
    return { kind, kind == Kind::fileWhereFolderBelongs ? fileInTheWay (path) : path, doing, systemText ((DWORD) code),
             held ? FileHolders::of (path) : std::vector<FileHolders::Holder>() };
}
