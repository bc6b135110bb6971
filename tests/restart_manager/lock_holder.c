/* Holds a lock file as an older installer's pass does, or as a standard user could: opened with
   the sharing given (7: others may read, write and delete; 3: read and write; 1: read), locked
   as the installers lock it, until it is ended. Writes PATH.held once it holds it.
   usage: lock_holder.exe PATH SHARING */
#include <windows.h>

int wmain (int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    HANDLE held = CreateFileW (argv[1], GENERIC_READ | GENERIC_WRITE, (DWORD) _wtoi (argv[2]), NULL, OPEN_EXISTING, 0, NULL);
    OVERLAPPED whole = { 0 };
    if (held == INVALID_HANDLE_VALUE || ! LockFileEx (held, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole))
        return 1;
    wchar_t marker[MAX_PATH * 4];
    lstrcpynW (marker, argv[1], MAX_PATH * 3);
    lstrcatW (marker, L".held");
    CloseHandle (CreateFileW (marker, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
    Sleep (INFINITE);
    return 0;
}
