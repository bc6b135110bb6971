/*  Where this program takes its DLLs from, and why nothing beside the executable is one of them.

    The installer asks for administrator rights and is started wherever a browser saved it: a
    Downloads folder that holds whatever else was saved there. Windows looks for a DLL in the
    program's own folder before System32 unless the name is one of its KnownDLLs, so a DLL of
    the right name beside the executable would run as administrator. Two things keep that from
    happening, and both live here or in cmake/DelayLoad.cmake:

    1. The executable imports only KnownDLLs when it is loaded. Every other DLL it needs
       (version, winmm, wininet, dxgi, comctl32...) is delay-loaded: its import library is a
       delay-loading one of the same name, made by the build, so the DLL is looked for at its
       first call, after step 2.

    2. The first code that runs in the process, a TLS callback that runs before the C runtime
       starts and before any static constructor, narrows the search of every later load by name
       to System32: the delay-loaded DLLs, and the ones Windows components load by name later
       (uxtheme, dwmapi, iphlpapi...). It also leaves the current folder out of SearchPath, and
       where Windows offers it (Windows 11, 10 21H2 and later), refuses junctions and links that
       a standard user made on every path this process opens.
*/
#include <windows.h>

namespace
{
/** The redirection trust policy: links that non-administrators made are not followed by this
    process. Looked up by name, as older systems have no such call and no such policy.
*/
void refuseUsersRedirections()
{
    using SetPolicy = BOOL (WINAPI*) (PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);
    const auto kernel = GetModuleHandleW (L"kernel32.dll");
    const auto setPolicy = kernel != nullptr ? reinterpret_cast<SetPolicy> (reinterpret_cast<void*> (GetProcAddress (kernel, "SetProcessMitigationPolicy")))
                                             : nullptr;
    if (setPolicy == nullptr)
        return;
    PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY policy {};
    policy.EnforceRedirectionTrust = 1;
    setPolicy (ProcessRedirectionTrustPolicy, &policy, sizeof (policy));
}

void NTAPI closeDllSearchPath (PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return;
    SetDefaultDllDirectories (LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryW (L"");
    SetSearchPathMode (BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
    refuseUsersRedirections();
}
} // namespace

// The C runtime's TLS directory calls the callbacks in the .CRT$XL? sections in name order;
// XLB comes before the runtime's own (XLC onwards) and long before main.
extern "C"
{
    extern const IMAGE_TLS_DIRECTORY _tls_used;
    __attribute__ ((section (".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK qvCloseDllSearchPath = closeDllSearchPath;
    // Keeps the TLS directory in the image even if nothing else asks for it.
    __attribute__ ((used)) const void* const qvTlsDirectory = &_tls_used;
}
