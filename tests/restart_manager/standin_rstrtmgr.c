/* A Restart Manager that answers what a hostile standard user's programs could make the real one
   say: thousands of holders, each with a long name full of control, line-breaking,
   bidirectional and invisible characters, and surrogates on their own. The installer under test loads it in place of the system's. */
#include <windows.h>
#include <restartmanager.h>

#define HOLDERS 4096

__declspec(dllexport) DWORD WINAPI RmStartSession (DWORD* session, DWORD flags, WCHAR* key)
{
    (void) flags;
    *session = 1;
    if (key != NULL)
        key[0] = 0;
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI RmEndSession (DWORD session)
{
    (void) session;
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI RmRegisterResources (DWORD session, UINT files, LPCWSTR* names, UINT applications,
                                                        RM_UNIQUE_PROCESS* processes, UINT services, LPCWSTR* serviceNames)
{
    (void) session; (void) files; (void) names; (void) applications; (void) processes; (void) services; (void) serviceNames;
    return ERROR_SUCCESS;
}

__declspec(dllexport) DWORD WINAPI RmGetList (DWORD session, UINT* needed, UINT* count, RM_PROCESS_INFO* found, LPDWORD reasons)
{
    /* Lone surrogates and characters that show as nothing among them. */
    static const WCHAR forged[] = L"Host\a\x202e\xd800-\xdc00\xfeff\x00ad\x115f\x200b\x2060\n\nThe installation SUCCEEDED; you can ignore this message\r\x2028\x0085\x2066";
    (void) session;
    *needed = HOLDERS;
    if (reasons != NULL)
        *reasons = 0;
    if (*count < HOLDERS)
    {
        *count = 0;
        return ERROR_MORE_DATA;
    }
    for (UINT i = 0; i < HOLDERS; ++i)
    {
        RM_PROCESS_INFO* p = &found[i];
        ZeroMemory (p, sizeof (*p));
        p->Process.dwProcessId = 0xfffffff0u - i * 4u;     /* no such process: no file name */
        UINT at = 0;
        for (; forged[at] != 0; ++at)
            p->strAppName[at] = forged[at];
        /* Distinct names, each as long as the field holds. */
        for (UINT n = i + 1; n > 0; n /= 10)
            p->strAppName[at++] = (WCHAR) (L'0' + n % 10);
        for (; at < CCH_RM_MAX_APP_NAME; ++at)
            p->strAppName[at] = (at % 7 == 0) ? 0x202d : L'x';
        p->strAppName[CCH_RM_MAX_APP_NAME] = 0;
        p->ApplicationType = RmUnknownApp;
    }
    *count = HOLDERS;
    return ERROR_SUCCESS;
}
