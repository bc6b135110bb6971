/*
 * Builds the default folders afresh on each call, every slot's subfolder joined to one root on
 * drive C.
 */
#include "InstallFolders.h"

#include "SystemFolders.h"

InstallFolders defaultInstallFolders()
{
    const auto root = SystemFolders::driveC().getChildFile (defaultInstallRootOnDriveC);
    InstallFolders folders;
    for (int slot = 0; slot < numFormatSlots; ++slot)
        folders[(size_t) slot] = root.getChildFile (defaultInstallSubfolder (slot));
    return folders;
}
