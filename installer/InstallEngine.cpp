#include "InstallEngine.h"

#include "BundleArchive.h"
#include "FileSystem.h"

namespace
{
// Suffixes after the plug-in's own extension, so that no host takes these for plug-ins.
juce::File stagingFor (const juce::File& bundle)   { return bundle.getSiblingFile (bundle.getFileName() + ".qv-staging"); }
juce::File previousFor (const juce::File& bundle)  { return bundle.getSiblingFile (bundle.getFileName() + ".qv-previous"); }

bool remove (const juce::File& f)
{
    return ! FileSystem::pathExists (f) || f.deleteRecursively (false);
}

/** Finishes what a killed pass left: a bundle moved aside with nothing in its place goes back. */
void tidyUp (const juce::File& bundle)
{
    remove (stagingFor (bundle));

    const auto previous = previousFor (bundle);
    if (FileSystem::pathExists (previous))
    {
        if (! FileSystem::pathExists (bundle))
            FileSystem::moveWithoutReplacing (previous, bundle);
        else
            remove (previous);
    }
}
} // namespace

bool InstallEngine::installBundle (const Resource& archive, const juce::File& installFolder, const juce::String& bundleName)
{
    if (installFolder == juce::File() || installFolder.createDirectory().failed())
        return false;

    const auto bundle = installFolder.getChildFile (bundleName);
    const auto staging = stagingFor (bundle), previous = previousFor (bundle);
    tidyUp (bundle);

    if (FileSystem::pathExists (staging)
        || BundleArchive::unpack (archive.data, (size_t) archive.size, bundleName, staging).failed())
    {
        remove (staging);
        return false;
    }

    const bool hadBundle = FileSystem::pathExists (bundle);
    if (hadBundle && ! FileSystem::moveWithoutReplacing (bundle, previous))
    {
        remove (staging);
        return false;
    }
    if (! FileSystem::moveWithoutReplacing (staging, bundle))
    {
        if (hadBundle)
            FileSystem::moveWithoutReplacing (previous, bundle);
        remove (staging);
        return false;
    }

    // A module still loaded somewhere can keep the old bundle from going; the next pass retries.
    remove (previous);
    return true;
}

bool InstallEngine::uninstallBundle (const juce::File& installFolder, const juce::String& bundleName)
{
    if (installFolder == juce::File())
        return false;

    const auto bundle = installFolder.getChildFile (bundleName);
    tidyUp (bundle);
    if (! FileSystem::pathExists (bundle))
        return true;

    const auto previous = previousFor (bundle);
    if (! FileSystem::moveWithoutReplacing (bundle, previous))
        return false;
    if (! previous.deleteRecursively (false))
    {
        FileSystem::moveWithoutReplacing (previous, bundle);
        return false;
    }
    return true;
}

bool InstallEngine::runPass (Selection& selected, bool uninstallMode, const InstallFolders& folders,
                             const juce::String& productName, const ArchiveForSlot& archiveFor)
{
    bool anyProcessed = false, allSucceeded = true;

    for (int slot = 0; slot < numFormatSlots; ++slot)
    {
        if (! selected[(size_t) slot])
            continue;

        const auto bundleName = productName + formatExtensions[slot];
        const auto& folder = folders[(size_t) slot];
        const bool succeeded = uninstallMode ? uninstallBundle (folder, bundleName)
                                             : installBundle (archiveFor (slot), folder, bundleName);

        anyProcessed = true;
        allSucceeded = allSucceeded && succeeded;
        selected[(size_t) slot] = false;
    }
    return anyProcessed && allSucceeded;
}
