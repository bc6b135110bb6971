/* A DLL as a stranger would leave it in a Downloads folder: the moment it is loaded it leaves
   a marker beside itself, named after it, and it does nothing else. Its exports are stubs. */
#include <windows.h>

BOOL WINAPI DllMain (HINSTANCE self, DWORD reason, LPVOID reserved)
{
    (void) reserved;
    if (reason == DLL_PROCESS_ATTACH)
    {
        WCHAR path[MAX_PATH + 16];
        const DWORD length = GetModuleFileNameW (self, path, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
        {
            lstrcatW (path, L".loaded");
            const HANDLE marker = CreateFileW (path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
            if (marker != INVALID_HANDLE_VALUE)
                CloseHandle (marker);
        }
    }
    return TRUE;
}

/* What each export of the planted DLL leads to. */
__declspec (dllexport) INT_PTR plantedStub (void)  { return 0; }
