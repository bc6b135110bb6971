/* Holds a file or folder open as a host that loaded a plug-in does, letting others read it but
   neither write, move nor delete it, until its standard input closes. Prints "held" once it does.
   usage: hold_open.exe PATH */
#include <windows.h>
#include <stdio.h>

int wmain (int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    HANDLE held = CreateFileW (argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (held == INVALID_HANDLE_VALUE)
        return 1;
    printf ("held\n");
    fflush (stdout);
    char line[16];
    while (fgets (line, sizeof (line), stdin) != NULL) {}
    CloseHandle (held);
    return 0;
}
