/*
 * Asks the system about the account, the process token and the loaded ntdll; a failed query gives
 * "unknown" or false.
 */
#include "Identity.h"

#include <windows.h>

juce::String Identity::userName()
{
    wchar_t name[257] {};
    DWORD size = (DWORD) std::size (name);
    return GetUserNameW (name, &size) ? juce::String (name) : juce::String ("unknown");
}

bool Identity::isElevated()
{
    HANDLE token = nullptr;
    if (! OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation {};
    DWORD size = 0;
    // The outcome is kept in a variable so that the token is closed on success and failure alike.
    const bool known = GetTokenInformation (token, TokenElevation, &elevation, sizeof (elevation), &size);
    CloseHandle (token);
    return known && elevation.TokenIsElevated != 0;
}

bool Identity::runsUnderWine()
{
    const auto ntdll = GetModuleHandleW (L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
}
