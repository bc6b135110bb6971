/*
 * Finds each format's bundle from its folder, the product name and the slot's extension, and reads
 * from the disk what is there. The snapshot is made of one such reading per shipped slot, and
 * nothing is cached, so a later call sees later changes.
 */
#include "InstalledState.h"

#include "FileSystem.h"
#include "FileTrust.h"
#include "FileVersion.h"

juce::String bundleName (int slot, const juce::String& productName)
{
    return productName + formatExtensions[slot];
}

juce::File bundleFile (int slot, const InstallFolders& folders, const juce::String& productName)
{
    // A child of an empty path would land at the root of the drive.
    const auto& folder = folders[(size_t) slot];
    return folder == juce::File() ? juce::File() : folder.getChildFile (bundleName (slot, productName));
}

InstalledCopy installedCopy (int slot, const InstallFolders& folders, const juce::String& productName)
{
    // Starts as not installed with no versions. If nothing is at the path, a previous copy still
    // standing under its working name is noted in movedAside, but the format still counts as not
    // installed.
    InstalledCopy copy { bundleFile (slot, folders, productName), false, {} };
    // A link whose end is gone is no plug-in, though it still takes the bundle's name.
    if ((copy.installed = FileSystem::leadsSomewhere (copy.path)))
    {
        // The folder is checked before any version is read. A copy in a folder that fails comes
        // back as installed, with both versions empty and the reason in notTrusted.
        if (const auto trusted = FileTrust::checkFolder (folders[(size_t) slot]); trusted.failed())
        {
            copy.notTrusted = trusted.getErrorMessage();
            return copy;
        }
        const auto shown = versionModule (slot, copy.path), library = libraryModule (slot, copy.path);
        copy.version = fileVersion (shown);
        // When both modules are the same file, its version is read once and used for both.
        copy.libraryVersion = library == shown ? copy.version : fileVersion (library);
    }
    else if (const auto aside = FileSystem::workingCopy (copy.path, FileSystem::WorkingCopy::previous); copy.path != juce::File() && FileSystem::leadsSomewhere (aside))
        copy.movedAside = aside;
    return copy;
}

InstalledSnapshot readInstalled (const InstallFolders& folders, const juce::String& productName)
{
    InstalledSnapshot snapshot;
    // Slots that are not shipped keep a default InstalledCopy, so the array can still be indexed
    // by any slot.
    for (const auto slot : shippedSlots)
        snapshot[(size_t) slot] = installedCopy (slot, folders, productName);
    return snapshot;
}

bool isFormatInstalled (int slot, const InstallFolders& folders, const juce::String& productName)
{
    // Goes by presence alone, so a bundle whose version cannot be read still counts as installed.
    return FileSystem::leadsSomewhere (bundleFile (slot, folders, productName));
}

juce::String installedVersion (int slot, const InstallFolders& folders, const juce::String& productName)
{
    // This is the version shown for the bundle, not the library version that a plan compares.
    return fileVersion (versionModule (slot, bundleFile (slot, folders, productName)));
}

