#include "InstalledState.h"

#include "FileSystem.h"
#include "FileVersion.h"

juce::File bundleFile (int slot, const InstallFolders& folders, const juce::String& productName)
{
    // A child of an empty path would land at the root of the drive.
    const auto& folder = folders[(size_t) slot];
    return folder == juce::File() ? juce::File() : folder.getChildFile (productName + formatExtensions[slot]);
}

bool isFormatInstalled (int slot, const InstallFolders& folders, const juce::String& productName)
{
    // A link whose end is gone is no plug-in, though it still takes the bundle's name.
    return FileSystem::leadsSomewhere (bundleFile (slot, folders, productName));
}

juce::String installedVersion (int slot, const InstallFolders& folders, const juce::String& productName)
{
    return fileVersion (versionModule (slot, bundleFile (slot, folders, productName)));
}

juce::String installStatusText (int slot, const InstallFolders& folders, const juce::String& productName)
{
    const bool installed = isFormatInstalled (slot, folders, productName);
    return installStatusText (installed, installed ? installedVersion (slot, folders, productName) : juce::String());
}

juce::String installStatusText (bool installed, const juce::String& version)
{
    if (! installed)
        return "NOT INSTALLED";
    return version.isEmpty() ? juce::String ("INSTALLED") : "v" + version + " INSTALLED";
}
