#include "FileTrust.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool ownedByUsAndNotShared (const struct stat& info)
{
    return (info.st_uid == 0 || info.st_uid == geteuid()) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

bool FileTrust::onlyAdministratorsCanChange (const juce::File& file)
{
    struct stat fileInfo, folderInfo;
    return lstat (file.getFullPathName().toRawUTF8(), &fileInfo) == 0 && S_ISREG (fileInfo.st_mode)
        && ownedByUsAndNotShared (fileInfo)
        && stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &folderInfo) == 0
        && ownedByUsAndNotShared (folderInfo);
}

bool FileTrust::createAdministratorsFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    // A umask can only take bits away from 0755.
    return folder.getParentDirectory().createDirectory().wasOk() && mkdir (path.toRawUTF8(), 0755) == 0;
}
