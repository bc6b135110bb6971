/*
 * Sorts errno values into kinds and attaches the strerror text; holders stay empty here, so words
 * uses its general wording for a file in use.
 */
#include "SystemError.h"

#include <cerrno>
#include <cstring>

SystemError::Report SystemError::lastReport (const juce::String& doing, const juce::File& path)
{
    return reportOf (errno, doing, path);
}

SystemError::Report SystemError::reportOf (int code, const juce::String& doing, const juce::File& path)
{
    const auto kind = [code]
    {
        switch (code)
        {
            case ENOSPC: case EDQUOT:   return Kind::diskFull;
            case EACCES: case EPERM:    return Kind::accessDenied;
            case ETXTBSY: case EBUSY:   return Kind::inUse;
            case ENOTDIR:               return Kind::fileWhereFolderBelongs;
            case EROFS:                 return Kind::readOnlyDisk;
            default:                    return Kind::other;
        }
    }();
    // For ENOTDIR the path becomes that of the file in the way: with /a a file, /a/b/c is reported
    // as /a.
    return { kind, kind == Kind::fileWhereFolderBelongs ? fileInTheWay (path) : path, doing, juce::String (std::strerror (code)), {} };
}
