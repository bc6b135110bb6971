#include "SystemError.h"

#include <cerrno>
#include <cstring>

juce::Result SystemError::lastError (const juce::String& doing, const juce::File& path)
{
    return describe (errno, doing, path);
}

juce::Result SystemError::describe (int code, const juce::String& doing, const juce::File& path)
{
    switch (code)
    {
        case ENOSPC: case EDQUOT:      return juce::Result::fail (diskFull (path));
        case EACCES: case EPERM:       return juce::Result::fail (accessDenied (path));
        case ETXTBSY: case EBUSY:      return juce::Result::fail (inUse (path));
        case ENOTDIR:                  return juce::Result::fail (fileWhereFolderBelongs (path));
        case EROFS:                    return juce::Result::fail (path.getFullPathName() + " is on a disk that cannot be written");
        default:                       break;
    }
    return juce::Result::fail ("cannot " + doing + " " + path.getFullPathName() + ": " + juce::String (std::strerror (code)));
}
