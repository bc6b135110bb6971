#include "SystemError.h"

juce::String SystemError::diskFull (const juce::File& path)
{
    return "the disk is full: there is no room to write " + path.getFullPathName();
}

juce::String SystemError::accessDenied (const juce::File& path)
{
    return "access denied to " + path.getFullPathName();
}

juce::String SystemError::inUse (const juce::File& path)
{
    // Only bundles are renamed and removed, and what holds a bundle is nearly always a host that
    // has the plug-in loaded.
    return path.getFullPathName() + " is in use by another program, perhaps a running audio host: "
           "close your audio software and try again";
}

juce::String SystemError::fileWhereFolderBelongs (const juce::File& path)
{
    // The failing path may lie several folders below the file that blocks it; the user needs
    // the file.
    auto blocking = path;
    for (auto f = path; f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.existsAsFile())
            blocking = f;
    return "a file stands where a folder belongs: " + blocking.getFullPathName();
}

juce::String SystemError::othersCanChange (const juce::String& path)
{
    return "users other than administrators can change " + path;
}
