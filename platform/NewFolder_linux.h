#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/** Makes the folder name in parent (a folder's descriptor, or AT_FDCWD for a path), private
    until its mode is set to 0755 through a handle to it: never what the umask leaves. False,
    with errno set, when it cannot be made; EEXIST when anything is there already, which is
    left untouched.
*/
inline bool createFolderAt (int parent, const char* name)
{
    if (mkdirat (parent, name, 0700) != 0)
        return false;
    const int made = openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool modeSet = made >= 0 && fchmod (made, 0755) == 0;
    if (made >= 0)
        close (made);
    return modeSet;
}
