#include "Console.h"

#include <windows.h>
#include <shellapi.h>

namespace
{
bool isUsable (HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType (handle) != FILE_TYPE_UNKNOWN;
}
} // namespace

juce::StringArray Console::arguments (int, const char* const*)
{
    juce::StringArray result;
    int count = 0;
    if (auto** argv = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            result.add (argv[i]);
        LocalFree (argv);
    }
    return result;
}

void Console::attachToCaller()
{
    const DWORD streams[] = { STD_OUTPUT_HANDLE, STD_ERROR_HANDLE };
    bool anyMissing = false;
    for (const auto stream : streams)
        anyMissing = anyMissing || ! isUsable (GetStdHandle (stream));

    // Output redirected to a file or a pipe is inherited and stays there; only what has nowhere
    // to go is sent to the caller's console, if the caller has one.
    if (! anyMissing || ! AttachConsole (ATTACH_PARENT_PROCESS))
        return;

    for (const auto stream : streams)
        if (! isUsable (GetStdHandle (stream)))
            SetStdHandle (stream, CreateFileW (L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, OPEN_EXISTING, 0, nullptr));
}

void Console::printLine (const juce::String& line, bool toError)
{
    write (line + "\r\n", toError);
}

bool Console::errorIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode (GetStdHandle (STD_ERROR_HANDLE), &mode) != 0;
}

void Console::write (const juce::String& text, bool toError)
{
    const auto handle = GetStdHandle (toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (! isUsable (handle))
        return;

    DWORD mode = 0, written = 0;
    // A console takes wide characters whatever its code page; a file or a pipe gets UTF-8.
    if (GetConsoleMode (handle, &mode))
    {
        const auto wide = text.toWideCharPointer();
        WriteConsoleW (handle, wide, (DWORD) wcslen (wide), &written, nullptr);
    }
    else
    {
        WriteFile (handle, text.toRawUTF8(), (DWORD) text.getNumBytesAsUTF8(), &written, nullptr);
    }
}
